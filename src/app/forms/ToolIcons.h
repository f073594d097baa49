#pragma once

#include <QIcon>

// The tool bar's pictures, drawn by the program itself.
enum class TToolGlyph { New, Open, Save, Add, Edit, Delete, Login, Upload, Download, Online, Monitor };

// `lit`: the command's state is on (a receiver logged in, online mode running), shown by a green
// light in the corner; its menu item then ends that state.
// The same icon every time within a run of the application.
QIcon ToolIcon(TToolGlyph glyph, bool lit = false);
