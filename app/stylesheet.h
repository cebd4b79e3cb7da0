#pragma once
#include <QString>

// The one application style sheet, with the brand colours filled in.
QString AppStyleSheet();
