// Registration of the MySQL product with the connectivity factory.
#pragma once

namespace quelmo {

// Registers the MySQL connectivity record (id 7). main() and test set-up call it explicitly.
void XNR_RegisterMySQLConnectivity();

}  // namespace quelmo
