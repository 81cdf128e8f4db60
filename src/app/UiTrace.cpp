#include "app/UiTrace.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "scene/GameTrace.h"

namespace {

// One line per text: tabs and line breaks written out.
std::string Escaped(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\t')
            line += "\\t";
        else if (c == '\n')
            line += "\\n";
        else if (c != '\r')
            line += c;
    }
    return line;
}

void TraceText(const char* kind, const wxString& text) {
    GameTrace(std::string("dialog text: ") + kind + " \"" + Escaped(text.utf8_string()) + "\"");
}

void TraceChildren(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            TraceText("static", text->GetLabel());
        else if (auto* button = dynamic_cast<wxButton*>(child))
            TraceText("button", button->GetLabel());
        else if (auto* edit = dynamic_cast<wxTextCtrl*>(child))
            TraceText("edit", edit->GetValue());
        TraceChildren(child);
    }
}

void CollectButtons(GtkWidget* widget, std::vector<std::string>& labels) {
    if (GTK_IS_BUTTON(widget)) {
        if (const char* label = gtk_button_get_label(GTK_BUTTON(widget))) labels.push_back(label);
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c; c = c->next) CollectButtons(GTK_WIDGET(c->data), labels);
        g_list_free(children);
    }
}

// Looks for a message box among the toolkit's windows; keeps looking until one is up.
gboolean TraceMessageBoxButtons(gpointer attempts) {
    int left = GPOINTER_TO_INT(attempts);
    GList* windows = gtk_window_list_toplevels();
    bool found = false;
    for (GList* w = windows; w && !found; w = w->next) {
        GtkWidget* window = GTK_WIDGET(w->data);
        if (!GTK_IS_MESSAGE_DIALOG(window) || !gtk_widget_get_mapped(window)) continue;
        found = true;
        std::vector<std::string> labels;
        CollectButtons(window, labels);
        for (const std::string& label : labels)
            GameTrace("message button: \"" + Escaped(label) + "\"");
    }
    g_list_free(windows);
    if (found || --left <= 0) return G_SOURCE_REMOVE;
    g_timeout_add(50, TraceMessageBoxButtons, GINT_TO_POINTER(left));
    return G_SOURCE_REMOVE;
}

class CTraceLogChain : public wxLogChain {
public:
    // Nothing new to pass on to: what the chain passes goes to the target it replaced.
    CTraceLogChain() : wxLogChain(nullptr) {}

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        if (level <= wxLOG_Message && IsGameTraceOn())
            GameTrace("toolkit: " + Escaped(msg.utf8_string()));
        wxLogChain::DoLogRecord(level, msg, info);
    }
};

}  // namespace

void TraceTextsWhenShown(wxDialog* dialog) {
    dialog->Bind(wxEVT_INIT_DIALOG, [dialog](wxInitDialogEvent& event) {
        event.Skip();
        if (!IsGameTraceOn()) return;
        // After the dialog's own handling has filled its controls.
        dialog->CallAfter([dialog] {
            TraceText("title", dialog->GetTitle());
            TraceChildren(dialog);
        });
    });
}

void TraceMessageBoxButtonsSoon() {
    if (!IsGameTraceOn()) return;
    // Up to five seconds: the box opens as soon as the caller's modal loop starts.
    g_timeout_add(50, TraceMessageBoxButtons, GINT_TO_POINTER(100));
}

void TraceToolkitMessages() {
    if (!IsGameTraceOn()) return;
    // The chain becomes the active target and keeps the one before it.
    new CTraceLogChain;
}
