#pragma once
// Every progress message of a download pass in which every download succeeds, in order.
#include <string>
#include <vector>

namespace content_test {

inline std::vector<std::string> allMessages() {
    std::vector<std::string> m;
    for (int n : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        m.push_back("Loading artificial intelligence data... " + std::to_string(n) + "/15");
    for (int n = 1; n <= 16; ++n)
        m.push_back("Loading advertisement banner data... " + std::to_string(n) + "/16");
    for (int n = 1; n <= 16; ++n)
        m.push_back("Loading character texture data... " + std::to_string(n) + "/16");
    for (int n = 1; n <= 8; ++n)
        m.push_back("Loading character portrait data... " + std::to_string(n) + "/8");
    for (int n = 0; n <= 20; ++n)
        m.push_back(n == 12 ? "Loading music files...12/20"
                            : "Loading music files... " + std::to_string(n) + "/20");
    return m;
}

}  // namespace content_test
