#pragma once
// The question asked before unsaved edits would be dropped: closing the window, opening a
// document or table, entering a folder, the editor's close button. The action that asked waits
// here until the user answers Save, Discard or Cancel; the App carries the answer out.
#include <functional>
#include <string>

struct DocumentState;
struct SaveOutcome;

class UnsavedChanges {
public:
    using Action = std::function<void()>;
    enum class Answer { none, save, discard, cancel };

    // Runs action at once when the document holds no unsaved edits; otherwise keeps it, replacing
    // an earlier one still waiting, and the dialog asks.
    void proceed(const DocumentState& document, Action action);
    [[nodiscard]] bool asking() const { return static_cast<bool>(pending); }
    // The document's name as the dialog shows it.
    [[nodiscard]] const std::string& documentName() const { return name; }
    // True from Save's press until the save's outcome comes back.
    [[nodiscard]] bool saving() const { return awaitingSave; }

    // The user's answer. Save asks the document for a save and waits for its outcome; Cancel drops
    // the action. Discard returns true: the caller drops the edits (and what it keeps of them),
    // then calls runPending.
    bool answer(Answer answer, DocumentState& document);
    // Runs the waiting action and ends the question.
    void runPending();
    // After every save attempt: a save made for the dialog runs the waiting action, a refused one
    // keeps the dialog (the status line says why).
    void saveFinished(const SaveOutcome& outcome);
    // Drops the question without running the action (a lock).
    void forget();
private:
    Action pending;
    std::string name;
    bool awaitingSave = false;
};
