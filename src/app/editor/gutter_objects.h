// Gutter marks of a syntax editor (breakpoints, the execution point): an object is one image on
// one line, identified by the two; it moves with its line as the text changes. Lines are 0-based,
// images are those of gutter_images.h, bands those of TSyntaxMemo.
#pragma once

#include <QString>

namespace quelmo {

class TGutterObject;
class TSyntaxMemo;

// The last object added of the line with the image (-1: any image); null when none.
TGutterObject* FindGutterObject(const TSyntaxMemo& editor, int line, int image);
// Gives every object of the line in the band (-1: any band) the image and hint; answers the
// last one changed, null when none.
TGutterObject* SetGutterObjectImage(TSyntaxMemo& editor, int line, int image, const QString& hint,
                                    int band);
// The line's object with the image, added when there is none (null for a line outside the text).
TGutterObject* AddGutterObject(TSyntaxMemo& editor, int line, int image, const QString& hint,
                               int band);
// Removes every object of the line with the image (-1: any image).
void RemoveGutterObjects(TSyntaxMemo& editor, int line, int image);

}  // namespace quelmo
