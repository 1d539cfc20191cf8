console.log("varnholt");
