/*
 * Files each message's text, caption and icon at one shared index; the echo works even when keep
 * is false.
 */
#include "headless/RecordingHost.h"

#include <cstdio>

void CRecordingHost::MessageBox(const std::string& text, const std::string& caption,
                                MessageIcon icon) {
    if (echo) std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    if (!keep) return;
    messages.push_back(text);
    captions.push_back(caption);
    icons.push_back(icon);
}
