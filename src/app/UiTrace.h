#pragma once
// The trace's view of what the window shows in words, read back from the toolkit (so that the
// tests see the texts as the player does, in the language chosen): the controls of our
// dialogs, the buttons of the toolkit's message boxes, and the toolkit's own messages.
// Nothing is traced unless the trace is on.

class wxDialog;

// Once the dialog is up: "dialog text: KIND \"TEXT\"" for its title and every static text,
// button and text field, in the order of the dialog's children.
void TraceTextsWhenShown(wxDialog* dialog);

// Once the toolkit's message box that is about to open is up: "message button: \"LABEL\"" for
// each of its buttons.
void TraceMessageBoxButtonsSoon();

// From now on every message the toolkit logs for the user is also traced, as
// "toolkit: TEXT", before it goes where it went before.
void TraceToolkitMessages();
