/*
 * Finds, changes, adds and removes an editor's gutter marks by line and image. The editor owns the
 * marks; the pointers returned here are only borrowed.
 */
#include "app/editor/gutter_objects.h"

#include <vector>

#include "app/editor/syntax_memo.h"

namespace quelmo {

namespace {

// An image of -1 matches any image on the line.
bool Matches(const TGutterObject& object, int line, int image) {
  return object.Line() == line && (image == -1 || object.Image() == image);
}

}  // namespace

TGutterObject* FindGutterObject(const TSyntaxMemo& editor, int line, int image) {
  const auto& objects = editor.GutterObjects();
  // Searches from the end, so the latest entry in the list wins.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    if (Matches(**it, line, image)) return it->get();
  return nullptr;
}

TGutterObject* SetGutterObjectImage(TSyntaxMemo& editor, int line, int image, const QString& hint,
                                    int band) {
  // Changes every mark on the line, or only those of one band unless band is -1, and answers the
  // last one changed.
  TGutterObject* changed = nullptr;
  for (const auto& object : editor.GutterObjects()) {
    if (object->Line() != line || (band != -1 && object->Band() != band)) continue;
    editor.SetGutterMarkImage(*object, image, hint);
    changed = object.get();
  }
  return changed;
}

TGutterObject* AddGutterObject(TSyntaxMemo& editor, int line, int image, const QString& hint,
                               int band) {
  // An existing match is returned as it is; its hint and band are not updated.
  if (TGutterObject* existing = FindGutterObject(editor, line, image)) return existing;
  return editor.AddGutterMark(line, image, hint, band);
}

void RemoveGutterObjects(TSyntaxMemo& editor, int line, int image) {
  // Collected first, because removing a mark alters the list being walked.
  std::vector<const TGutterObject*> doomed;
  for (const auto& object : editor.GutterObjects())
    if (Matches(*object, line, image)) doomed.push_back(object.get());
  for (const TGutterObject* object : doomed) editor.RemoveGutterMark(object);
}

}  // namespace quelmo
