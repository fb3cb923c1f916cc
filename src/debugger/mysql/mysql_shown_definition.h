// Whether a routine's root still holds the definition the server has: what SHOW CREATE shows of
// it (its statement and the settings stored with it) against what the root was built from.
#pragma once

#include <string>

namespace quelmo {

class TDebugProcedureMySQL;
struct TShownCode;

// The statement and settings as one text, for comparing two readings.
std::string ShownSignature(const TShownCode& shown);

// Whether the root was built from that definition: by the signature once the root knows what it
// was read from; else (a root from the schema model, whose text and parameters were read at
// different moments) by its text, settings and parameters, their types compared as declared.
bool HoldsShownDefinition(TDebugProcedureMySQL& root, const TShownCode& shown);

}  // namespace quelmo
