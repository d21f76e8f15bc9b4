#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/AppHarness.h"
#include "browser/Listing.h"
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
        services.directories = folders;
        AppOptions options;
        options.limitFrameRate = false;
        app = std::make_unique<AppHarness>(services, options);
        app->session.stage = VaultStage::unlocked;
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
        listAndShow();
    }

    // Starts the requested listing, waits for its helper thread and shows the rows.
    void listAndShow() {
        FileListPanel& list = app->fileListPanel;
        list.refresh(app->frame(), app->browser, app->iconSet, app->status, app->services.directories);
        if (!list.listing.settle(std::chrono::minutes(1))) std::abort();
        list.refresh(app->frame(), app->browser, app->iconSet, app->status, app->services.directories);
    }

    fs::path root;
    SystemServices system;
    RestingInput input;
    std::shared_ptr<GeneratedFolders> folders = std::make_shared<GeneratedFolders>();
    std::unique_ptr<AppHarness> app;
};

BenchWorld& world() {
    static BenchWorld instance;
    return instance;
}

void FileListFrame(benchmark::State& state) {
    BenchWorld& w = world();
    AppHarness& app = *w.app;
    w.listGenerated(static_cast<std::size_t>(state.range(0)));
    app.PointerRect.setPosition(140.f, 420.f);
    const Keystrokes noKeys;
    for (auto _ : state) {
        app.window.clear();
        app.fileListPanel.update(app.frame(), app.browser,
                                 OpenTargets{app.document, app.content.editorOpen, app.status, app.unsaved, app.requests}, app.iconSet,
                                 app.services.directories, noKeys);
        app.fileListPanel.draw(app.frame(), app.browser.fileScroll);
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
    AppHarness& app = *w.app;
    const std::shared_ptr<DirectoryLister> scripted = app.services.directories;
    app.services.directories = makeSystemDirectoryLister();
    const std::string path = bigFolder().string() + "/";
    for (auto _ : state) {
        app.fileListPanel.clear(app.browser.entryCount);
        app.browser.pathText = path;
        app.browser.reloadListing = true;
        w.listAndShow();
    }
    state.counters["entries"] = static_cast<double>(app.fileListPanel.entries.size());
    app.services.directories = scripted;
}
BENCHMARK(RefreshRealFolder)->Unit(benchmark::kMillisecond);

// Real folders of 10,000 and 100,000 documents on a memory file system (/dev/shm where it is
// one), so the figures are the listing's own cost and not the disk's.
struct DocumentFolder {
    explicit DocumentFolder(std::size_t count) {
        const fs::path shm = "/dev/shm";
        struct statfs info {};
        const bool memory = ::statfs(shm.c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC;
        std::random_device seed;
        path = (memory ? shm : fs::temp_directory_path()) /
               ("larkvane-bench-documents-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(path);
        for (std::size_t i = 0; i < count; ++i) {
            const int fd = ::open((path / ("document " + std::to_string(i) + ".txt")).c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) ::close(fd);
        }
    }
    ~DocumentFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    DocumentFolder(const DocumentFolder&) = delete;
    DocumentFolder& operator=(const DocumentFolder&) = delete;
    fs::path path;
};

const fs::path& documentFolder(std::int64_t count) {
    static const DocumentFolder ten(10000), hundred(100000);
    return count == 10000 ? ten.path : hundred.path;
}

// The vault's listing of the folder: the lister and the sort the file list shows it in.
void ListDocuments(benchmark::State& state) {
    const std::string path = documentFolder(state.range(0)).string() + "/";
    const auto lister = makeSystemDirectoryLister();
    std::vector<DirectoryItem> items;
    for (auto _ : state) {
        if (!lister->list(path, items)) state.SkipWithError("listing failed");
        sortListing(items);
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(ListDocuments)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: readdir and nothing else, then the same sort.
void BareReaddirAndSort(benchmark::State& state) {
    const std::string path = documentFolder(state.range(0)).string() + "/";
    std::vector<DirectoryItem> items;
    for (auto _ : state) {
        items.clear();
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) {
            state.SkipWithError("opendir failed");
            break;
        }
        while (const dirent* found = ::readdir(dir)) items.push_back({found->d_name, ItemKind::File});
        ::closedir(dir);
        sortListing(items);
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BareReaddirAndSort)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);


// Lists a real folder again and again on the file list's helper thread until told to stop: the
// listing the frames below run beside never ends while they are measured.
class EndlessListing final : public DirectoryLister {
public:
    explicit EndlessListing(std::string folder) : folder(std::move(folder)) {}
    bool list(const std::string&, std::vector<DirectoryItem>& out) override {
        const auto lister = makeSystemDirectoryLister();
        do {
            if (!lister->list(folder, out)) return false;
            sortListing(out);
            ++rounds;
        } while (!stop);
        return true;
    }
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};

private:
    std::string folder;
};

// A whole frame of the unlocked vault (update, both draw passes, display) with 100 rows shown;
// argument 1: while a listing of 100,000 documents runs on the helper thread, 0: idle.
void WholeFrame(benchmark::State& state) {
    BenchWorld& w = world();
    AppHarness& app = *w.app;
    w.listGenerated(100);
    app.PointerRect.setPosition(140.f, 420.f);
    const bool listing = state.range(0) == 1;
    const std::shared_ptr<DirectoryLister> scripted = app.services.directories;
    const auto endless = std::make_shared<EndlessListing>(documentFolder(100000).string() + "/");
    if (listing) {
        app.services.directories = endless;
        app.browser.reloadListing = true;
        app.renderFrame();  // starts it
        while (endless->rounds == 0 && app.fileListPanel.listing.pending()) std::this_thread::yield();
    }
    for (auto _ : state) app.renderFrame();
    if (listing) {
        state.counters["listings"] = static_cast<double>(endless->rounds);
        if (!app.fileListPanel.listing.pending()) state.SkipWithError("the listing ended early");
        endless->stop = true;
        if (!app.fileListPanel.listing.settle(std::chrono::minutes(1))) std::abort();
        app.fileListPanel.clear(app.browser.entryCount);
        app.services.directories = scripted;
    }
}
BENCHMARK(WholeFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The frame that shows an arrived listing of 100,000 documents: its rows are built.
void ShowListedFolder(benchmark::State& state) {
    BenchWorld& w = world();
    AppHarness& app = *w.app;
    const std::shared_ptr<DirectoryLister> scripted = app.services.directories;
    app.services.directories = makeSystemDirectoryLister();
    const std::string path = documentFolder(100000).string() + "/";
    for (auto _ : state) {
        state.PauseTiming();
        app.fileListPanel.clear(app.browser.entryCount);
        app.browser.pathText = path;
        app.browser.reloadListing = true;
        app.fileListPanel.refresh(app.frame(), app.browser, app.iconSet, app.status, app.services.directories);
        if (!app.fileListPanel.listing.settle(std::chrono::minutes(1))) std::abort();
        state.ResumeTiming();
        app.fileListPanel.refresh(app.frame(), app.browser, app.iconSet, app.status, app.services.directories);
    }
    state.counters["entries"] = static_cast<double>(app.fileListPanel.entries.size());
    app.fileListPanel.clear(app.browser.entryCount);
    app.services.directories = scripted;
}
BENCHMARK(ShowListedFolder)->Unit(benchmark::kMillisecond);

}  // namespace

