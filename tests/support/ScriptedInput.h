#pragma once
// Buttons as a keyboard would give them: the test says which buttons are down, and a button is
// pressed on the first poll that sees it down. Tap queues one poll with the buttons down and
// one with them up again.

#include <deque>

#include "input/GameInput.h"

class ScriptedInput : public IInputReplay {
public:
    ButtonState NextPoll() override {
        if (!m_queue.empty()) {
            m_down = m_queue.front();
            m_queue.pop_front();
        }
        ButtonState s{m_down, m_down & ~m_previous};
        m_previous = m_down;
        ++polls;
        return s;
    }
    void Hold(int buttons) {
        m_queue.clear();
        m_down = buttons;
    }
    void Release() { Hold(0); }
    void Tap(int buttons) {
        m_queue.push_back(buttons);
        m_queue.push_back(0);
    }
    int polls = 0;

private:
    std::deque<int> m_queue;
    int m_down = 0;
    int m_previous = 0;
};
