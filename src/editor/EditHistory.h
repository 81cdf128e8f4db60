#pragma once
// The undo history of an open document: one step per user gesture, each step knowing how to
// take itself back and how to do itself again. The document counts as changed whenever the
// history is not where it stood at the last save, so undoing back to that point makes it
// unchanged again.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CEditHistory {
public:
    struct Step {
        std::string name;  // what the step did, for "Undo <name>"
        std::function<void()> undo;
        std::function<void()> redo;
    };

    // Records a step that has just been done. Whatever was undone before is gone for good.
    void Push(Step step) {
        if (m_savedAt > m_done.size()) m_savedAt = kNever;  // the saved state was undone away
        m_undone.clear();
        m_done.push_back(std::move(step));
        if (m_onChange) m_onChange();
    }
    bool CanUndo() const { return !m_done.empty(); }
    bool CanRedo() const { return !m_undone.empty(); }
    const std::string& UndoName() const { return m_done.empty() ? m_none : m_done.back().name; }
    const std::string& RedoName() const { return m_undone.empty() ? m_none : m_undone.back().name; }
    bool Undo() {
        if (m_done.empty()) return false;
        Step step = std::move(m_done.back());
        m_done.pop_back();
        step.undo();
        m_undone.push_back(std::move(step));
        if (m_onChange) m_onChange();
        return true;
    }
    bool Redo() {
        if (m_undone.empty()) return false;
        Step step = std::move(m_undone.back());
        m_undone.pop_back();
        step.redo();
        m_done.push_back(std::move(step));
        if (m_onChange) m_onChange();
        return true;
    }

    // The document was saved (or opened) as it stands now.
    void MarkSaved() { m_savedAt = m_done.size(); }
    bool IsAtSaved() const { return m_savedAt == m_done.size(); }
    size_t Depth() const { return m_done.size(); }

    // Called after every push, undo and redo (the views redraw and the checks run again).
    void SetOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    static constexpr size_t kNever = static_cast<size_t>(-1);
    std::vector<Step> m_done;
    std::vector<Step> m_undone;
    size_t m_savedAt = 0;
    std::string m_none;
    std::function<void()> m_onChange;
};
