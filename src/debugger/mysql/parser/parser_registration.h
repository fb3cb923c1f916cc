// Makes the routine parser the one MySQL roots build their trees with.
#pragma once

namespace quelmo {

// Called at start-up with the other debugger registrations.
void RegisterMySQLRoutineParser();
void UnregisterMySQLRoutineParser();

}  // namespace quelmo
