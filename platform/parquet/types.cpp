/*
 * Maps each ColumnType to its enumerator's name, giving "?" for any value outside the four.
 */
#include "platform/parquet/types.h"

namespace platform::parquet {

const char* to_string(ColumnType type) {
  switch (type) {
    case ColumnType::UInt16:
      return "UInt16";
    case ColumnType::Int32:
      return "Int32";
    case ColumnType::Float64:
      return "Float64";
    case ColumnType::Boolean:
      return "Boolean";
  }
  return "?";
}

}  // namespace platform::parquet
