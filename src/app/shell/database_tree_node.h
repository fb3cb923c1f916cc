// The record kept with each node of the registered-databases tree.
#pragma once

#include <cstdint>
#include <string>

namespace quelmo {

class IXNR_BaseInterface;
class TDBRegistration;
class TXNR_InterfaceList;

enum class TDatabaseTreeNodeKind : std::uint8_t {
  ntRegistration = 0,
  ntText = 1,
  ntObject = 2,
  ntObjectGroup = 3,
  ntParameterGroup = 4,
};

struct TDatabaseTreeNode {
  TDBRegistration* registration = nullptr;    // registration and object-group nodes; not owned
  IXNR_BaseInterface* object = nullptr;       // object nodes; owned by its schema list
  TXNR_InterfaceList* object_list = nullptr;  // object-group nodes; owned by the schema
  std::string group_caption;                  // parameter-group nodes
  std::string text;                           // text nodes
  TDatabaseTreeNodeKind kind = TDatabaseTreeNodeKind::ntText;
};

void ClearDatabaseTreeNode(TDatabaseTreeNode& node);

}  // namespace quelmo
