#pragma once

#include <QIcon>

// The tool bar's pictures, drawn by the program itself.
enum class TToolGlyph { New, Open, Save, Add, Edit, Delete, Login, Upload, Download, Online, Monitor };

QIcon ToolIcon(TToolGlyph glyph);
