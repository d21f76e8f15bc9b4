#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/App.h"
#include "platform/Services.h"

// The file list's per-frame cost must not grow with the folder beyond the rows in view, and
// listing a large real folder must stay a short stall. Needs an X display (scripts/with-display.sh).
namespace fs = std::filesystem;

namespace {

// Focused window, pointer resting over the list (so the hover highlight is drawn), no buttons.
class RestingInput final : public Input {
public:
    bool keyPressed(sf::Keyboard::Key) const override { return false; }
    bool buttonPressed(sf::Mouse::Button) const override { return false; }
    sf::Vector2i mousePosition(const sf::Window&) const override { return {140, 420}; }
    bool hasFocus(const sf::Window&) const override { return true; }
};

// One folder of generated names per requested size.
class GeneratedFolders final : public DirectoryLister {
public:
    bool list(const std::string& directory, std::vector<DirectoryItem>& out) override {
        const std::size_t count = std::stoul(directory.substr(1, directory.size() - 2));
        out.clear();
        out.push_back({"..", ItemKind::Folder});
        for (std::size_t i = 0; i < count; ++i) {
            const char* endings[] = {".txt", ".mp3", ".png", ".csv", ""};
            const ItemKind kind = i % 5 == 4 ? ItemKind::Folder : ItemKind::File;
            out.push_back({"entry number " + std::to_string(i) + endings[i % 5], kind});
        }
        return true;
    }
};

fs::path uniqueTempPath(const std::string& stem) {
    std::random_device seed;
    return fs::temp_directory_path() / (stem + std::to_string(seed()) + std::to_string(seed()));
}

// A working directory with the assets, so the panels load their pictures and fonts.
struct BenchWorld {
    BenchWorld() : root(uniqueTempPath("larkvane-bench-")) {
        const char* source = std::getenv("LARKVANE_SOURCE_DIR");
        const fs::path repo = source != nullptr ? fs::path(source) : fs::current_path();
        fs::create_directories(root / "src" / "Saves");
        fs::create_directory_symlink(fs::absolute(repo / "src" / "Textures"), root / "src" / "Textures");
        fs::create_directory_symlink(fs::absolute(repo / "src" / "Fonts"), root / "src" / "Fonts");
        fs::current_path(root);
        Services services = system.services();
        services.input = &input;
        services.directories = &folders;
        AppOptions options;
        options.limitFrameRate = false;
        app = std::make_unique<App>(services, options);
        app->session.stage = 2;
    }
    ~BenchWorld() {
        app.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void listGenerated(std::size_t count) {
        app->fileListPanel.clear(app->browser.entryCount);
        app->browser.pathText = "/" + std::to_string(count) + "/";
        app->browser.reloadListing = true;
        app->browser.fileScroll = 0;
        app->fileListPanel.refresh(app->frame(), app->browser, app->iconSet);
    }

    fs::path root;
    SystemServices system;
    RestingInput input;
    GeneratedFolders folders;
    std::unique_ptr<App> app;
};

BenchWorld& world() {
    static BenchWorld instance;
    return instance;
}

void FileListFrame(benchmark::State& state) {
    BenchWorld& w = world();
    App& app = *w.app;
    w.listGenerated(static_cast<std::size_t>(state.range(0)));
    app.PointerRect.setPosition(140.f, 420.f);
    for (auto _ : state) {
        app.window.clear();
        app.fileListPanel.update(app.frame(), app.browser,
                                 OpenTargets{app.session, app.document, app.content.editorOpen, app.status}, app.iconSet);
        app.fileListPanel.draw(app.frame(), app.session.stage, app.browser.fileScroll);
        app.window.display();
    }
    state.counters["entries"] = static_cast<double>(app.fileListPanel.entries.size());
}
BENCHMARK(FileListFrame)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A real folder of 10,000 files, made once and removed at exit.
struct BigFolder {
    BigFolder() : path(uniqueTempPath("larkvane-bench-folder-")) {
        fs::create_directories(path);
        for (int i = 0; i < 10000; ++i) std::ofstream(path / ("document " + std::to_string(i) + ".txt"));
    }
    ~BigFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

const fs::path& bigFolder() {
    static const BigFolder folder;
    return folder.path;
}

void ListRealFolder(benchmark::State& state) {
    const std::string path = bigFolder().string() + "/";
    const auto lister = makeSystemDirectoryLister();
    std::vector<DirectoryItem> items;
    for (auto _ : state) {
        if (!lister->list(path, items)) state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(ListRealFolder)->Unit(benchmark::kMillisecond);

// Listing plus building every entry (classification, display text, sprites).
void RefreshRealFolder(benchmark::State& state) {
    BenchWorld& w = world();
    App& app = *w.app;
    const auto lister = makeSystemDirectoryLister();
    DirectoryLister* scripted = app.services.directories;
    app.services.directories = lister.get();
    const std::string path = bigFolder().string() + "/";
    for (auto _ : state) {
        app.fileListPanel.clear(app.browser.entryCount);
        app.browser.pathText = path;
        app.browser.reloadListing = true;
        app.fileListPanel.refresh(app.frame(), app.browser, app.iconSet);
    }
    state.counters["entries"] = static_cast<double>(app.fileListPanel.entries.size());
    app.services.directories = scripted;
}
BENCHMARK(RefreshRealFolder)->Unit(benchmark::kMillisecond);

}  // namespace
