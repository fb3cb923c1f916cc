// The help contexts of the program's windows: each has its page "<context>.html" in the help
// folder (share/help).
#pragma once

namespace quelmo {

inline constexpr int kHelpContents = 20;            // Help, Contents (F1 in the main window)
inline constexpr int kHelpRegisterDatabase = 200;   // the registration wizard
inline constexpr int kHelpSQLEditorPage = 2000;     // the SQL editor's "Single SQL" page
inline constexpr int kHelpSQLEditor = 3010;         // the SQL editor window
inline constexpr int kHelpEvaluate = 6091;          // Evaluate/Modify
inline constexpr int kHelpBreakpointProperties = 6092;
inline constexpr int kHelpWatchProperties = 6093;
inline constexpr int kHelpParameterValues = 6095;   // the parameter dialog
inline constexpr int kHelpTriggerDetails = 6096;    // "Debug Trigger Details"

inline constexpr int kHelpContexts[] = {
    kHelpContents,         kHelpRegisterDatabase,     kHelpSQLEditorPage,
    kHelpSQLEditor,        kHelpEvaluate,             kHelpBreakpointProperties,
    kHelpWatchProperties,  kHelpParameterValues,      kHelpTriggerDetails,
};

}  // namespace quelmo
