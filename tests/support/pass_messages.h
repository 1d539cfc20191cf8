#pragma once
// Every progress message of a download pass in which every download succeeds, in order.
#include <string>
#include <vector>

namespace content_test {

inline std::vector<std::string> allMessages() {
    struct Kind {
        const char* name;
        int count;
    };
    std::vector<std::string> m;
    for (Kind kind :
         {Kind{"Enemy skins", 15}, Kind{"Banners", 16}, Kind{"Character skins", 8}, Kind{"Hair", 8},
          Kind{"Portraits", 8}, Kind{"Music list", 1}, Kind{"Music", 20}})
        for (int n = 1; n <= kind.count; ++n)
            m.push_back(std::string(kind.name) + " " + std::to_string(n) + "/" +
                        std::to_string(kind.count));
    return m;
}

}  // namespace content_test
