#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace server {

/// One file of the content pack as the server hands it out.
struct ContentFile {
    std::string contentType;
    std::string body;
};

/// Paths (below the content folder) of the 55 images in the order of the link list: enemy
/// skins T, M, B; banners by place and alternative; character skins; hair; portraits.
std::vector<std::string> imageFiles();
/// Paths of the 20 music tracks, in the order of the music list.
std::vector<std::string> musicFiles();

/// Draws the images and synthesises the tracks into `dir` (the tracks on several threads).
/// Files are written under temporary names and renamed, and a marker written last, so a pack
/// that was interrupted is made again on the next start.
void generateContentPack(const std::filesystem::path& dir);
bool contentPackComplete(const std::filesystem::path& dir);
/// Draws the pack into `dir` unless it is complete. Servers that share one content folder
/// and start together draw it once: the first holds a lock on the folder while it draws, the
/// others wait for it and then find the pack complete. True when this call drew it.
bool ensureContentPack(const std::filesystem::path& dir);

/// The pack held in memory, looked up by URL path ("/content/...").
class ContentFiles {
public:
    /// Throws when a file of the pack is missing.
    explicit ContentFiles(const std::filesystem::path& dir);
    const ContentFile* find(const std::string& urlPath) const;
    static constexpr const char* urlPrefix = "/content/";

private:
    std::map<std::string, ContentFile, std::less<>> files_;
};

// Drawn and synthesised pieces, exposed for the generator's own use.
std::string enemySkinPng(char family, int number);
std::string bannerPng(int place, int alternative);
std::string characterSkinPng(int number);
std::string hairPng(int number);
std::string portraitPng(int number);
/// Track 1..20: four groups of five, each group with its own tempo, sound and mood.
std::string musicTrackMp3(int number);
/// Seconds of music in track 1..20 (30 to 90).
int musicTrackSeconds(int number);

}  // namespace server
