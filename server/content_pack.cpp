/*
 * Builds a folder of images and music tracks and later loads it into memory for lookup by URL
 * path. One recipe, pairing each file name with the function that makes it, drives both the
 * drawing and the name lists, so the loader asks for the same files the generator writes. Whether
 * a pack counts as complete rests on a marker file alone. ensureContentPack checks it, takes a
 * lock, checks again and draws if needed; ContentFiles only reads, so the pack must be there
 * before one is constructed.
 */
#include "server/content_pack.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

#include "server/private_files.h"

namespace server {

namespace {

constexpr const char* marker = "pack-complete";

/// Every file of the pack with the function that makes it.
std::vector<std::pair<std::string, std::function<std::string()>>> packRecipe() {
    std::vector<std::pair<std::string, std::function<std::string()>>> recipe;
    for (char family : {'T', 'M', 'B'}) {
        for (int n = 1; n <= 5; ++n) {
            // Adding 32 turns an ASCII capital into its small letter: family 'T' with n = 1 gives
            // enemies/t1.png, while the drawing function still gets 'T'.
            recipe.emplace_back(fmt::format("enemies/{}{}.png", static_cast<char>(family + 32), n),
                                [=] { return enemySkinPng(family, n); });
        }
    }
    for (int place = 1; place <= 4; ++place) {
        for (int alt = 1; alt <= 4; ++alt) {
            recipe.emplace_back(fmt::format("banners/ban{}{}.png", place, alt),
                                [=] { return bannerPng(place, alt); });
        }
    }
    for (int n = 1; n <= 8; ++n) {
        recipe.emplace_back(fmt::format("characters/skin{}.png", n),
                            [=] { return characterSkinPng(n); });
    }
    for (int n = 1; n <= 8; ++n) {
        recipe.emplace_back(fmt::format("characters/hair{}.png", n), [=] { return hairPng(n); });
    }
    for (int n = 1; n <= 8; ++n) {
        recipe.emplace_back(fmt::format("characters/portrait{}.png", n),
                            [=] { return portraitPng(n); });
    }
    for (int n = 1; n <= 20; ++n) {
        recipe.emplace_back(fmt::format("music/track{:02}.mp3", n),
                            [=] { return musicTrackMp3(n); });
    }
    return recipe;
}

std::string contentTypeOf(const std::filesystem::path& file) {
    const auto ext = file.extension();
    if (ext == ".png") return "image/png";
    if (ext == ".mp3") return "audio/mpeg";
    return "application/octet-stream";
}

}  // namespace

std::vector<std::string> imageFiles() {
    std::vector<std::string> files;
    // Building the recipe draws nothing; the functions in it run only when called, so listing
    // names stays cheap.
    for (auto& [file, make] : packRecipe()) {
        if (file.ends_with(".png")) files.push_back(file);
    }
    return files;
}

std::vector<std::string> musicFiles() {
    std::vector<std::string> files;
    for (auto& [file, make] : packRecipe()) {
        if (file.ends_with(".mp3")) files.push_back(file);
    }
    return files;
}

bool contentPackComplete(const std::filesystem::path& dir) {
    return std::filesystem::exists(dir / marker);
}

void generateContentPack(const std::filesystem::path& dir) {
    makeGroupDirectory(dir);
    // Taken away before the first file is replaced, so a redraw cut short cannot pass for a
    // complete pack.
    std::filesystem::remove(dir / marker);
    auto recipe = packRecipe();
    // One slot per file: each index goes to a single worker, so the slots need no lock.
    std::vector<std::exception_ptr> errors(recipe.size());
    std::vector<std::thread> workers;
    // hardware_concurrency() may return 0 when the count is unknown; at least one worker must run.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<std::size_t> next{0};
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < recipe.size(); i = next++) {
                try {
                    writeGroupFile(dir / recipe[i].first, recipe[i].second());
                } catch (...) {
                    // An exception leaving a thread's function would end the process. Kept here,
                    // it lets the worker go on with the remaining files.
                    errors[i] = std::current_exception();
                }
            }
        });
    }
    for (auto& w : workers) w.join();
    // The first failure in recipe order is thrown on, which skips the marker below.
    for (auto& e : errors) {
        if (e) std::rethrow_exception(e);
    }
    writeGroupFile(dir / marker, "complete\n");
}

bool ensureContentPack(const std::filesystem::path& dir) {
    if (contentPackComplete(dir)) return false;
    makeGroupDirectory(dir);
    const auto lockFile = dir / "pack.lock";
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot lock " + lockFile.string());
    }
    try {
        // Looked at again under the lock, since another process may have finished the pack during
        // the wait.
        const bool draw = !contentPackComplete(dir);
        if (draw) generateContentPack(dir);
        ::close(fd);
        return draw;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

ContentFiles::ContentFiles(const std::filesystem::path& dir) {
    for (const auto& list : {imageFiles(), musicFiles()}) {
        for (const auto& name : list) {
            std::ifstream in(dir / name, std::ios::binary);
            if (!in)
                throw std::runtime_error("content pack file missing: " + (dir / name).string());
            // The empty braces make the end-of-stream iterator, so the whole file is read.
            std::string body{std::istreambuf_iterator<char>(in), {}};
            files_.emplace(std::string(urlPrefix) + name,
                           ContentFile{contentTypeOf(name), std::move(body)});
        }
    }
}

// The match is exact, as in "/content/music/track01.mp3"; an unknown path gives null. The pointer
// leads into the map and must not outlive this object.
const ContentFile* ContentFiles::find(const std::string& urlPath) const {
    const auto it = files_.find(urlPath);
    return it == files_.end() ? nullptr : &it->second;
}

}  // namespace server
