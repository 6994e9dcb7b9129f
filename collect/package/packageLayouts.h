#pragma once
// The package layouts as column tables. Per column: the name its header
// shows, its Chinese name where the header has a line of those, and how its
// field is written from an item. A layout's header and every one of its rows
// are made from its table alone, so no column's name can drift away from its
// field; beside the table stands the form of the layout's file. Constant
// data; thread-safe.

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "collect/item/ItemRecord.h"
#include "collect/options/Settings.h"

namespace shopmover {

// How a field stands in its row.
enum class FieldForm {
  bare,       // as it is, quoted only where a reader would otherwise split or end it
  quoted,     // in double quotes, a double quote inside doubled
  prequoted,  // in double quotes, its double quotes doubled already (the cleaned description)
};

// What a field may be made of besides the item.
struct RowContext {
  std::string_view mallHost;  // the host of the item link
};

using ComputedField = std::string (*)(const ItemRecord&, const RowContext&);

// A field's form and where its value comes from: a fixed text (ASCII), a
// field of the item, or a computation over the item.
struct FieldWriter {
  FieldForm form;
  std::variant<std::string_view, std::string ItemRecord::*, ComputedField> source;
};

struct PackageColumn {
  std::string_view name;         // UTF-8, as the header shows it
  std::string_view chineseName;  // UTF-8; empty where the header has no line of Chinese names
  FieldWriter writer;
};

// The lines of a header, in their order.
enum class HeaderLine {
  version,       // "version 1.00" in the first field, the others empty
  versionAlone,  // "version 1.00" and nothing more
  names,         // every column's name
  chineseNames,  // every column's Chinese name
};

enum class FileEncoding {
  gbk,                // the GBK bytes as they are
  utf16LittleEndian,  // UTF-16LE behind the byte-order mark FF FE
};

// How a layout's file is written.
struct FileForm {
  char separator;            // between the fields of a line
  std::string_view lineEnd;  // after every line
  FileEncoding encoding;
};

struct PackageLayout {
  std::span<const HeaderLine> header;
  std::span<const PackageColumn> columns;
  FileForm file;
};

const PackageLayout& packageLayout(PackageFormat format);

// The value `column` writes for `item` (GBK), before the quoting its form asks for.
std::string fieldValue(const PackageColumn& column, const ItemRecord& item,
                       const RowContext& context);

}  // namespace shopmover
