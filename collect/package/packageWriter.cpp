/*
 * Turns a layout's column table into header and row text and streams it into a file that is
 * replaced in one step. packageRow runs every column through fieldValue and RowBuilder, which
 * applies the layout's separator, quoting and line end. packageHeader emits the layout's header
 * lines in order. PackageFileWriter must be opened before rows are added and committed last, and
 * it converts each piece to UTF-16LE when the layout asks for it.
 */
#include "collect/package/packageWriter.h"

#include "collect/package/packageLayouts.h"
#include "platform/atomicFile.h"
#include "platform/codePage.h"
#include "text/gbkText.h"

namespace shopmover {

namespace {

// Builds one row field by field. Quoted values have their double quotes
// doubled; a bare value that a reader would split or end early is quoted the
// same way, so every row keeps its column count.
class RowBuilder {
 public:
  explicit RowBuilder(const FileForm& file) : file_(file) {}

  void add(FieldForm form, std::string_view value) {
    // Separators go only between fields, so n fields yield n - 1 separators.
    if (!first_) row_ += file_.separator;
    first_ = false;
    switch (form) {
      case FieldForm::bare:
        // In the CSV layouts, a value a,b is written inside double quotes. In the TAB layout the
        // comma stays bare and only a TAB forces quotes.
        if (containsText(value, std::string_view(&file_.separator, 1)) ||
            containsText(value, "\"") || containsText(value, "\r") || containsText(value, "\n")) {
          enclose(replaceAll(value, "\"", "\"\""));
        } else {
          row_ += value;
        }
        break;
      case FieldForm::quoted:
        enclose(replaceAll(value, "\"", "\"\""));
        break;
      case FieldForm::prequoted:
        // Quotes are not doubled again here, so a prequoted value must arrive with its inner
        // quotes already doubled.
        enclose(value);
        break;
    }
  }

  std::string finish() {
    row_ += file_.lineEnd;
    // Moves the row out, so each builder finishes exactly one row.
    return std::move(row_);
  }

 private:
  void enclose(std::string_view value) {
    row_ += '"';
    row_ += value;
    row_ += '"';
  }

  const FileForm& file_;
  bool first_ = true;
  std::string row_;
};

std::string headerLine(const PackageLayout& layout, HeaderLine line) {
  std::string text;
  for (size_t i = 0; i < layout.columns.size(); ++i) {
    // versionAlone writes only the first field, with no separators. version writes the same text
    // followed by one separator per further column, so 47 columns give 46 trailing commas.
    if (line == HeaderLine::versionAlone && i > 0) break;
    if (i > 0) text += layout.file.separator;
    switch (line) {
      case HeaderLine::version:
      case HeaderLine::versionAlone:
        if (i == 0) text += "version 1.00";
        break;
      case HeaderLine::names:
        // Names are stored as UTF-8 and converted to GBK here, so the header is GBK like the rows.
        text += gbk(layout.columns[i].name);
        break;
      case HeaderLine::chineseNames:
        text += gbk(layout.columns[i].chineseName);
        break;
    }
  }
  text += layout.file.lineEnd;
  return text;
}

}  // namespace

std::string packageHeader(PackageFormat format) {
  const PackageLayout& layout = packageLayout(format);
  std::string header;
  for (HeaderLine line : layout.header) header += headerLine(layout, line);
  return header;
}

std::string packageRow(const ItemRecord& item, PackageFormat format, std::string_view mallHost) {
  const RowContext context{.mallHost = mallHost};
  const PackageLayout& layout = packageLayout(format);
  RowBuilder row(layout.file);
  for (const PackageColumn& column : layout.columns) {
    row.add(column.writer.form, fieldValue(column, item, context));
  }
  return row.finish();
}

bool PackageFileWriter::open(const std::filesystem::path& file, PackageFormat format,
                             std::string* error) {
  if (!file_.open(file, error)) return false;
  // Any encoding other than gbk is written as UTF-16. The byte-order mark goes in raw before the
  // header, which then passes through addRows like any row.
  utf16_ = packageLayout(format).file.encoding != FileEncoding::gbk;
  if (utf16_) file_.write("\xFF\xFE");
  addRows(packageHeader(format));
  return true;
}

// Whole rows convert on their own as they would inside the whole file: a row
// ends at a line end, never inside a double-byte character.
void PackageFileWriter::addRows(std::string_view rows) {
  if (utf16_) {
    file_.write(gbkToUtf16Le(rows));
  } else {
    file_.write(rows);
  }
}

bool PackageFileWriter::commit(std::string* error) { return file_.commit(error); }

bool writePackageFile(const std::filesystem::path& file, PackageFormat format,
                      std::string_view rows, std::string* error) {
  PackageFileWriter writer;
  if (!writer.open(file, format, error)) return false;
  writer.addRows(rows);
  return writer.commit(error);
}

}  // namespace shopmover
