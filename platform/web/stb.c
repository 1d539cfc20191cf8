/* stb_image and stb_image_write for the browser build: on the desktop Debian's
   libstb holds their code; here it is compiled from the same headers. */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
