#pragma once

#include <QIcon>

// The tool bar's pictures, drawn when the program is built (tools/toolicons).
enum class TToolGlyph { New, Open, Save, Add, Edit, Delete, Login, Upload, Download, Online, Monitor };

// `lit`: the command's state is on (a receiver logged in, online mode running), shown by a green
// light in the corner; its menu item then ends that state. Each icon is made once a run: the same icon
// comes back every time.
QIcon ToolIcon(TToolGlyph glyph, bool lit = false);
