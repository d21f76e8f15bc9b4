#include "app/ImGuiSfml.h"

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/OpenGL.hpp>
#include <SFML/Window/Context.hpp>
#include <SFML/Window/Event.hpp>
#include <backends/imgui_impl_opengl2.h>
#include <imgui_internal.h>
#include <stb_truetype.h>

#include "platform/Clipboard.h"
#include "platform/DurableFile.h"
#include "platform/Input.h"
#include "platform/SecureMemory.h"
#include "ui/PasteRefusal.h"

namespace {

struct KeyBinding {
    ImGuiKey imguiKey;
    sf::Keyboard::Key sfmlKey;
};

// SFML reports the keypad Enter as the same key as Return, so both ImGui entries share it.
constexpr KeyBinding keyBindings[] = {
    {ImGuiKey_Tab, sf::Keyboard::Tab},
    {ImGuiKey_LeftArrow, sf::Keyboard::Left},
    {ImGuiKey_RightArrow, sf::Keyboard::Right},
    {ImGuiKey_UpArrow, sf::Keyboard::Up},
    {ImGuiKey_DownArrow, sf::Keyboard::Down},
    {ImGuiKey_PageUp, sf::Keyboard::PageUp},
    {ImGuiKey_PageDown, sf::Keyboard::PageDown},
    {ImGuiKey_Home, sf::Keyboard::Home},
    {ImGuiKey_End, sf::Keyboard::End},
    {ImGuiKey_Insert, sf::Keyboard::Insert},
    {ImGuiKey_Delete, sf::Keyboard::Delete},
    {ImGuiKey_Backspace, sf::Keyboard::Backspace},
    {ImGuiKey_Space, sf::Keyboard::Space},
    {ImGuiKey_Enter, sf::Keyboard::Enter},
    {ImGuiKey_Escape, sf::Keyboard::Escape},
    {ImGuiKey_KeyPadEnter, sf::Keyboard::Enter},
    {ImGuiKey_A, sf::Keyboard::A},
    {ImGuiKey_C, sf::Keyboard::C},
    {ImGuiKey_V, sf::Keyboard::V},
    {ImGuiKey_X, sf::Keyboard::X},
    {ImGuiKey_Y, sf::Keyboard::Y},
    {ImGuiKey_Z, sf::Keyboard::Z},
};

constexpr sf::Mouse::Button imguiButtons[3] = {sf::Mouse::Left, sf::Mouse::Right, sf::Mouse::Middle};

int buttonIndex(sf::Mouse::Button button) {
    for (int i = 0; i < 3; ++i)
        if (imguiButtons[i] == button) return i;
    return -1;
}

std::uint32_t bigEndian(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

// ImGui aborts on font data its rasteriser can't open, and the rasteriser reads without bounds checks,
// so the table directory is checked to lie inside the file before the rasteriser sees it.
bool isLoadableFont(const char* bytes, std::size_t size) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t start = 0;
    if (size >= 16 && std::memcmp(data, "ttcf", 4) == 0) start = bigEndian(data + 12, 4);
    if (start > size || size - start < 12) return false;
    const std::size_t tables = bigEndian(data + start + 4, 2);
    if ((size - start - 12) / 16 < tables) return false;
    for (std::size_t i = 0; i < tables; ++i) {
        const unsigned char* entry = data + start + 12 + 16 * i;
        const std::size_t offset = bigEndian(entry + 8, 4);
        const std::size_t length = bigEndian(entry + 12, 4);
        if (offset > size || length > size - offset) return false;
    }
    const int fontOffset = stbtt_GetFontOffsetForIndex(data, 0);
    stbtt_fontinfo info;
    return fontOffset >= 0 && stbtt_InitFont(&info, data, fontOffset) != 0;
}

// Empty when the file can't be read (missing, a directory, an I/O error, larger than any font).
// Read through the platform layer, which takes UTF-8 paths on every system.
std::vector<char> readFile(const std::string& path) {
    constexpr std::size_t largestFont = 64u << 20;
    std::string content, error;
    if (DurableFile::readRegular(path, largestFont, content, error) != DurableFile::ReadResult::read) return {};
    return std::vector<char>(content.begin(), content.end());
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ImGui's blocks carry their size in front, so that each can be overwritten when it is freed.
constexpr std::size_t blockHeader = 16;  // keeps the caller's part as aligned as malloc's

void* allocateBlock(std::size_t size, void*) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + blockHeader));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, sizeof size);
    return block + blockHeader;
}

void freeBlock(void* memory, void*) {
    if (memory == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(memory) - blockHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    SecureMemory::wipe(block, size + blockHeader);
    std::free(block);
}

// No field takes more than this; a larger clipboard is refused by its size alone, unread.
constexpr std::size_t pasteLimit = 4u << 20;

// The bytes a paste of text adds to a multiline field: the field drops control characters but
// line breaks and tabs.
std::size_t pastedBytes(std::string_view text) {
    std::size_t bytes = 0;
    for (const char c : text) bytes += static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t' ? 1 : 0;
    return bytes;
}

// Room for more bytes in the active text field once its selection is replaced; false when no
// text field is active.
bool activeFieldRoom(std::size_t& room) {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (context == nullptr) return false;
    const ImGuiInputTextState& field = context->InputTextState;
    if (context->ActiveId == 0 || field.ID != context->ActiveId) return false;
    const int from = ImMin(field.Stb.select_start, field.Stb.select_end);
    const int to = ImMax(field.Stb.select_start, field.Stb.select_end);
    const int selected = from < to && to <= field.CurLenW
                             ? ImTextCountUtf8BytesFromStr(field.TextW.Data + from, field.TextW.Data + to)
                             : 0;
    const int kept = field.CurLenA - selected;
    // The field's own limit: its length after the insert and the terminator fit its capacity.
    room = field.BufCapacityA > kept + 1 ? static_cast<std::size_t>(field.BufCapacityA - kept - 1) : 0;
    return true;
}

template <typename T>
void wipeVector(ImVector<T>& vector) {
    if (vector.Data != nullptr) SecureMemory::wipe(vector.Data, sizeof(T) * static_cast<std::size_t>(vector.Capacity));
}

}  // namespace

ImGuiSfml::~ImGuiSfml() { shutdown(); }

bool ImGuiSfml::takeRefusedPaste(std::string& why) {
    if (backend.refusedPaste.bytes == 0) return false;
    why = refusedPasteMessage(backend.refusedPaste.bytes, backend.refusedPaste.room);
    backend.refusedPaste = {};
    return true;
}

void ImGuiSfml::forgetText() {
    backend.clipboardText.wipe();
    if (backend.context == nullptr) return;
    ImGui::SetCurrentContext(backend.context);
    ImGuiContext& g = *backend.context;
    if (g.ActiveId != 0) ImGui::ClearActiveID();
    ImGuiInputTextState& field = g.InputTextState;
    wipeVector(field.TextW);
    wipeVector(field.TextA);
    wipeVector(field.InitialTextA);
    field.TextW.clear();
    field.TextA.clear();
    field.InitialTextA.clear();
    field.CurLenW = field.CurLenA = 0;
    field.TextAIsValid = false;
    field.ID = 0;
    // The undo records hold every character typed or deleted; an empty history has its redo
    // points at the ends of the two arrays.
    SecureMemory::wipe(&field.Stb.undostate, sizeof field.Stb.undostate);
    field.Stb.undostate.redo_point = STB_TEXTEDIT_UNDOSTATECOUNT;
    field.Stb.undostate.redo_char_point = STB_TEXTEDIT_UNDOCHARCOUNT;
    ImGuiIO& io = g.IO;
    wipeVector(io.InputQueueCharacters);
    io.InputQueueCharacters.resize(0);
    SecureMemory::wipe(g.TempBuffer, sizeof g.TempBuffer);
}

// Nothing of the window is kept: its size is read again every frame.
void ImGuiSfml::init(sf::RenderWindow& /*window*/, sf::Vector2f displaySize) {
    shutdown();
    ImGui::SetAllocatorFunctions(&allocateBlock, &freeBlock, nullptr);
    backend.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(backend.context);

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(displaySize.x, displaySize.y);
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "larkvane-sfml";
    for (const KeyBinding& binding : keyBindings) io.KeyMap[binding.imguiKey] = binding.sfmlKey;

    io.ClipboardUserData = &backend;
    io.SetClipboardTextFn = [](void* data, const char* text) {
        auto* state = static_cast<BackendData*>(data);
        if (state->clipboard == nullptr) return;
        SecretBytes copied(text, std::strlen(text));
        (void)state->clipboard->setText(copied);
    };
    io.GetClipboardTextFn = [](void* data) -> const char* {
        auto* state = static_cast<BackendData*>(data);
        state->clipboardText.clear();
        if (state->clipboard == nullptr) return "";
        std::size_t found = 0;
        const Clipboard::Read read = state->clipboard->getText(state->clipboardText, pasteLimit, found);
        // A paste that does not fit is dropped whole by the field, selection deleted, without a
        // word; refused here instead, where its size is known, and reported.
        std::size_t room = 0;
        const bool field = activeFieldRoom(room);
        if (read == Clipboard::Read::tooLarge) {
            if (field) state->refusedPaste = {found, room};
            return "";
        }
        const std::size_t bytes = pastedBytes(state->clipboardText.view());
        if (field && bytes > room) {
            state->clipboardText.clear();
            state->refusedPaste = {bytes, room};
            return "";
        }
        return state->clipboardText.data();
    };

    for (bool& pressed : backend.mousePressedSinceFrame) pressed = false;
    backend.frameBegun = false;
    backend.fontTextureReady = false;
    ImGui_ImplOpenGL2_Init();
}

ImFont* ImGuiSfml::addFont(const std::string& path, float pixels, const ImWchar* ranges) {
    if (!backend.context) return nullptr;
    ImGui::SetCurrentContext(backend.context);

    const std::vector<char> bytes = readFile(path);
    if (bytes.empty() || !isLoadableFont(bytes.data(), bytes.size())) return nullptr;

    // The atlas frees the font data itself, so it must come from ImGui's allocator.
    void* data = ImGui::MemAlloc(bytes.size());
    std::memcpy(data, bytes.data(), bytes.size());

    ImFontConfig config;
    std::snprintf(config.Name, sizeof(config.Name), "%s, %.0fpx", fileNameOf(path).c_str(), pixels);
    backend.fontTextureReady = false;
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()), pixels, &config,
                                                      ranges);
}

ImFont* ImGuiSfml::addFontData(const std::string& bytes, const std::string& name, float pixels,
                               const ImWchar* ranges, bool merge) {
    if (!backend.context) return nullptr;
    ImGui::SetCurrentContext(backend.context);
    if (bytes.empty() || !isLoadableFont(bytes.data(), bytes.size())) return nullptr;
    ImFontConfig config;
    std::snprintf(config.Name, sizeof(config.Name), "%s, %gpx", name.c_str(), static_cast<double>(pixels));
    config.MergeMode = merge;
    // Not the atlas's: it copies them.
    config.FontDataOwnedByAtlas = false;
    backend.fontTextureReady = false;
    // ImGui takes the data as writable but only reads it.
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()),
                                                      pixels, &config, ranges);
}

void ImGuiSfml::clearFonts() {
    if (!backend.context) return;
    ImGui::SetCurrentContext(backend.context);
    // The atlas is locked from NewFrame to the frame's end; a frame begun and never rendered ends here.
    if (backend.frameBegun) {
        ImGui::EndFrame();
        backend.frameBegun = false;
    }
    ImGui::GetIO().Fonts->Clear();
    backend.fontTextureReady = false;
}

void ImGuiSfml::updateFontTexture() {
    if (!backend.context) return;
    ImGui::SetCurrentContext(backend.context);
    // A context of our own shares its objects with every window, so the texture outlives a re-created window.
    sf::Context glContext;
    ImGui_ImplOpenGL2_DestroyFontsTexture();
    ImGui::GetIO().Fonts->Build();
    backend.fontTextureReady = ImGui_ImplOpenGL2_CreateFontsTexture();
    glFlush();
    // The texture holds the pixels now; the next build makes them again.
    ImGui::GetIO().Fonts->ClearTexData();
}

bool ImGuiSfml::loadableFont(const std::string& bytes) { return isLoadableFont(bytes.data(), bytes.size()); }

void ImGuiSfml::processEvent(const sf::Event& event) {
    if (!backend.context) return;
    ImGui::SetCurrentContext(backend.context);
    ImGuiIO& io = ImGui::GetIO();

    switch (event.type) {
    case sf::Event::MouseButtonPressed: {
        const int index = buttonIndex(event.mouseButton.button);
        if (index >= 0) backend.mousePressedSinceFrame[index] = true;
        break;
    }
    case sf::Event::MouseButtonReleased:
        // The release is read from the live button state in update; only presses need remembering.
        break;
    case sf::Event::MouseWheelScrolled:
        if (event.mouseWheelScroll.wheel == sf::Mouse::VerticalWheel)
            io.MouseWheel += event.mouseWheelScroll.delta;
        else
            io.MouseWheelH += event.mouseWheelScroll.delta;
        break;
    case sf::Event::KeyPressed:
    case sf::Event::KeyReleased: {
        const bool down = event.type == sf::Event::KeyPressed;
        const sf::Keyboard::Key code = event.key.code;
        if (code >= 0 && code < sf::Keyboard::KeyCount) {
            if (down) {
                io.KeysDown[code] = true;
                backend.keyPressedSinceFrame[code] = true;
                backend.keyReleasePending[code] = false;
                backend.keyReleaseDue[code] = false;
            } else if (backend.keyPressedSinceFrame[code]) {
                // Released before any frame saw it down: let the next frame see the press.
                backend.keyReleasePending[code] = true;
            } else {
                io.KeysDown[code] = false;
            }
        }
        // X11 reports the modifier state from before the event, so a modifier's own press or release
        // is taken from the key table instead of the event's flags.
        const auto modifier = [&](bool eventFlag, sf::Keyboard::Key left, sf::Keyboard::Key right) {
            if (code == left || code == right) return io.KeysDown[left] || io.KeysDown[right];
            return eventFlag;
        };
        io.KeyCtrl = modifier(event.key.control, sf::Keyboard::LControl, sf::Keyboard::RControl);
        io.KeyShift = modifier(event.key.shift, sf::Keyboard::LShift, sf::Keyboard::RShift);
        io.KeyAlt = modifier(event.key.alt, sf::Keyboard::LAlt, sf::Keyboard::RAlt);
        io.KeySuper = modifier(event.key.system, sf::Keyboard::LSystem, sf::Keyboard::RSystem);
        break;
    }
    case sf::Event::TextEntered:
        if (event.text.unicode >= 32 && event.text.unicode != 127) io.AddInputCharacter(event.text.unicode);
        break;
    case sf::Event::GainedFocus:
        io.AddFocusEvent(true);
        break;
    case sf::Event::LostFocus:
        // Keys and buttons released while another window has focus never reach us.
        io.AddFocusEvent(false);
        io.ClearInputKeys();
        for (bool& pressed : backend.keyPressedSinceFrame) pressed = false;
        for (bool& pending : backend.keyReleasePending) pending = false;
        for (bool& due : backend.keyReleaseDue) due = false;
        for (bool& pressed : backend.mousePressedSinceFrame) pressed = false;
        for (bool& down : io.MouseDown) down = false;
        break;
    case sf::Event::Resized:
        io.DisplaySize = ImVec2(static_cast<float>(event.size.width), static_cast<float>(event.size.height));
        break;
    default:
        break;
    }
}

namespace {
bool isModifier(sf::Keyboard::Key key) {
    switch (key) {
    case sf::Keyboard::LControl: case sf::Keyboard::RControl: case sf::Keyboard::LShift:
    case sf::Keyboard::RShift: case sf::Keyboard::LAlt: case sf::Keyboard::RAlt:
    case sf::Keyboard::LSystem: case sf::Keyboard::RSystem:
        return true;
    default:
        return false;
    }
}
}  // namespace

void ImGuiSfml::update(sf::RenderWindow& window, const Input& input, sf::Time dt) {
    if (!backend.context) return;
    ImGui::SetCurrentContext(backend.context);
    if (backend.frameBegun) ImGui::EndFrame();  // the previous frame was never rendered

    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = dt.asSeconds() > 0.f ? dt.asSeconds() : 1.f / 144.f;
    const BackendData::Display& display = backend.display;
    const sf::Vector2u size = window.getSize();
    const bool sized = display.size.x > 0.f && display.size.y > 0.f;
    // ImGui clips its windows to the display from (0, 0): it reaches to the shown part's far
    // corner, and render draws from the offset on.
    io.DisplaySize = sized ? ImVec2(display.offset.x + display.size.x, display.offset.y + display.size.y)
                           : ImVec2(static_cast<float>(size.x), static_cast<float>(size.y));
    io.DisplayFramebufferScale = ImVec2(display.scale, display.scale);
    // The atlas holds the fonts at their size times the scale.
    io.FontGlobalScale = 1.f / display.scale;

    const bool focused = input.hasFocus(window);
    if (focused && input.mousePosition(window) != pointerOutside) {
        const sf::Vector2i mouse = input.mousePosition(window);
        io.MousePos = ImVec2(static_cast<float>(mouse.x) / display.scale + display.offset.x,
                             static_cast<float>(mouse.y) / display.scale + display.offset.y);
    } else {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    for (int i = 0; i < 3; ++i) {
        io.MouseDown[i] = backend.mousePressedSinceFrame[i] || (focused && input.buttonPressed(imguiButtons[i]));
        backend.mousePressedSinceFrame[i] = false;
    }

    // Modifier flags must agree with the key table when the frame begins.
    bool modifierReleased = false;
    for (int key = 0; key < sf::Keyboard::KeyCount; ++key) {
        if (!backend.keyReleaseDue[key]) continue;
        io.KeysDown[key] = false;
        backend.keyReleaseDue[key] = false;
        modifierReleased = modifierReleased || isModifier(static_cast<sf::Keyboard::Key>(key));
    }
    if (modifierReleased) {
        io.KeyCtrl = io.KeysDown[sf::Keyboard::LControl] || io.KeysDown[sf::Keyboard::RControl];
        io.KeyShift = io.KeysDown[sf::Keyboard::LShift] || io.KeysDown[sf::Keyboard::RShift];
        io.KeyAlt = io.KeysDown[sf::Keyboard::LAlt] || io.KeysDown[sf::Keyboard::RAlt];
        io.KeySuper = io.KeysDown[sf::Keyboard::LSystem] || io.KeysDown[sf::Keyboard::RSystem];
    }

    if (!backend.fontTextureReady) updateFontTexture();  // a font was added since the last upload
    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
    backend.frameBegun = true;
    // A key released before this frame saw it down stays down for this frame only.
    for (int key = 0; key < sf::Keyboard::KeyCount; ++key) {
        backend.keyPressedSinceFrame[key] = false;
        backend.keyReleaseDue[key] = backend.keyReleasePending[key];
        backend.keyReleasePending[key] = false;
    }
}

void ImGuiSfml::render(sf::RenderWindow& window) {
    if (!backend.context || !backend.frameBegun) return;
    ImGui::SetCurrentContext(backend.context);
    backend.frameBegun = false;

    if (!window.setActive(true)) {
        ImGui::EndFrame();
        return;
    }
    window.resetGLStates();
    window.pushGLStates();
    ImGui::Render();
    // The window shows the layout from the offset on: ImGui's projection starts there.
    ImDrawData* drawn = ImGui::GetDrawData();
    const BackendData::Display& display = backend.display;
    if (drawn != nullptr && display.size.x > 0.f && display.size.y > 0.f) {
        drawn->DisplayPos = ImVec2(display.offset.x, display.offset.y);
        drawn->DisplaySize = ImVec2(display.size.x, display.size.y);
    }
    ImGui_ImplOpenGL2_RenderDrawData(drawn);
    window.popGLStates();
}

void ImGuiSfml::shutdown() {
    if (!backend.context) return;
    ImGui::SetCurrentContext(backend.context);
    {
        sf::Context glContext;  // the window may already be closed; the font texture lives in the shared context
        ImGui_ImplOpenGL2_Shutdown();
    }
    ImGui::DestroyContext(backend.context);
    backend.context = nullptr;
    backend.fontTextureReady = false;
    backend.frameBegun = false;
}
