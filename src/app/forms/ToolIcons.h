#pragma once

#include <QIcon>

// The tool bar's pictures, drawn by the program itself.
enum class TToolGlyph { New, Open, Save, Add, Edit, Delete, Login, Upload, Download, Online, Monitor };

// The same icon every time within a run of the application.
QIcon ToolIcon(TToolGlyph glyph);
