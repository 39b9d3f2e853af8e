#include "SheetReader.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <quazip.h>
#include <quazipfile.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace cataloguetool {

namespace {

// The cells of a sheet as they are read, row by row, within the limits.
class SheetBuilder {
public:
    explicit SheetBuilder(const SheetLimits& limits) : m_limits(limits) {}

    // row and column from 1; text not empty. Rows come in order.
    void put(std::size_t row, std::size_t column, std::string text) {
        if (row > m_limits.maxRows) {
            throw SheetError("the sheet has text past row " + std::to_string(m_limits.maxRows));
        }
        if (column > m_limits.maxColumns) {
            throw SheetError("the sheet has text past column " +
                             std::to_string(m_limits.maxColumns));
        }
        if (m_rows.empty() || m_rows.back().row < row) {
            m_rows.push_back({row, {}});
        } else if (m_rows.back().row > row) {
            throw SheetError("the sheet's rows are out of order: the file is damaged");
        }
        auto& cells = m_rows.back().cells;
        if (cells.size() < column) {
            // Empty cells before it take room too: they count.
            m_cells += column - cells.size();
            if (m_cells > m_limits.maxCells) {
                throw SheetError("the sheet has more than " + std::to_string(m_limits.maxCells) +
                                 " cells: too large for a list of papers");
            }
            cells.resize(column);
        }
        cells[column - 1] = std::move(text);
    }

    std::vector<SheetRow> take() { return std::move(m_rows); }

private:
    const SheetLimits& m_limits;
    std::vector<SheetRow> m_rows;
    std::size_t m_cells = 0;
};

std::string utf8(const QString& text) {
    return text.toStdString();
}

// A number as the shortest text of its value: 12 for "12.0" or "1.2E1".
std::string numberText(const QString& raw) {
    bool ok = false;
    const double value = raw.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return utf8(raw);
    }
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    return utf8(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

class Workbook {
public:
    Workbook(const std::filesystem::path& file, const char* kind, const SheetLimits& limits)
        : m_zip(QString::fromStdU16String(file.u16string())), m_kind(kind), m_limits(limits) {
        if (!m_zip.open(QuaZip::mdUnzip)) {
            throw SheetError(std::string("cannot be read as ") + kind +
                             " (not a zip file, or a damaged one)");
        }
    }

    // An inflated part, no larger than the limit; nullopt when the workbook has none.
    std::optional<QByteArray> part(const QString& name) {
        if (!m_zip.setCurrentFile(name)) {
            return std::nullopt;
        }
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly)) {
            throw SheetError(utf8(name) + " of the " + m_kind +
                             " cannot be read (a damaged or encrypted workbook?)");
        }
        QByteArray data;
        char buffer[1 << 16];
        while (true) {
            const qint64 n = file.read(buffer, sizeof buffer);
            if (n < 0) {
                throw SheetError(utf8(name) + " of the " + m_kind + " is damaged");
            }
            if (n == 0) {
                break;
            }
            if (static_cast<std::size_t>(data.size()) + static_cast<std::size_t>(n) >
                m_limits.maxPartBytes) {
                throw SheetError(utf8(name) + " of the " + m_kind + " inflates to more than " +
                                 std::to_string(m_limits.maxPartBytes >> 20) +
                                 " MB: too large for a list of papers");
            }
            data.append(buffer, n);
        }
        file.close();
        if (file.getZipError() != UNZ_OK) {
            throw SheetError(utf8(name) + " of the " + m_kind + " is damaged (its check fails)");
        }
        return data;
    }

    QByteArray requiredPart(const QString& name) {
        auto data = part(name);
        if (!data) {
            throw SheetError(std::string("has no ") + utf8(name) + ": not an " + m_kind +
                             " workbook, or a damaged one");
        }
        return std::move(*data);
    }

    void check(const QXmlStreamReader& xml, const QString& name) const {
        if (xml.hasError()) {
            throw SheetError(utf8(name) + " of the " + m_kind + " is damaged (XML line " +
                             std::to_string(xml.lineNumber()) + ": " + utf8(xml.errorString()) +
                             ")");
        }
    }

private:
    QuaZip m_zip;
    const char* m_kind;
    const SheetLimits& m_limits;
};

// The value of the current element's attribute of that local name, whatever its prefix.
QStringView attribute(const QXmlStreamReader& xml, const char* name) {
    for (const auto& item : xml.attributes()) {
        if (item.name() == QLatin1StringView(name)) {
            return item.value();
        }
    }
    return {};
}

// Reads elements until the end of the current one, calling f at each start of a child.
template <typename F> void eachChild(QXmlStreamReader& xml, F&& f) {
    while (xml.readNextStartElement()) {
        f();
    }
}

// --- XLSX

// The text of an <si> or <is>: its runs, without the phonetic guides (<rPh>).
QString richText(QXmlStreamReader& xml) {
    QString text;
    eachChild(xml, [&] {
        if (xml.name() == u"t") {
            text += xml.readElementText();
        } else if (xml.name() == u"r") {
            eachChild(xml, [&] {
                if (xml.name() == u"t") {
                    text += xml.readElementText();
                } else {
                    xml.skipCurrentElement();
                }
            });
        } else {
            xml.skipCurrentElement();
        }
    });
    return text;
}

// "AB12" -> column 28; 0 when the reference is not one.
std::size_t columnOf(QStringView reference) {
    std::size_t column = 0;
    for (const QChar c : reference) {
        if (c >= u'A' && c <= u'Z') {
            column = column * 26 + static_cast<std::size_t>(c.unicode() - u'A' + 1);
            if (column > 1'000'000) {
                return 0;
            }
        } else {
            break;
        }
    }
    return column;
}

QString firstSheetPart(Workbook& book) {
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    const auto workbook = book.part(QStringLiteral("xl/workbook.xml"));
    const auto relations = book.part(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!workbook || !relations) {
        return fallback;
    }
    QString id;
    QXmlStreamReader xml(*workbook);
    while (id.isEmpty() && !xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
            for (const auto& attribute : xml.attributes()) {
                if (attribute.name() == u"id" && !attribute.prefix().isEmpty()) {
                    id = attribute.value().toString();
                }
            }
            break;
        }
    }
    book.check(xml, QStringLiteral("xl/workbook.xml"));
    QXmlStreamReader rels(*relations);
    while (!id.isEmpty() && !rels.atEnd()) {
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == u"Relationship" &&
            attribute(rels, "Id") == id) {
            const QString target = attribute(rels, "Target").toString();
            return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    book.check(rels, QStringLiteral("xl/_rels/workbook.xml.rels"));
    return fallback;
}

std::vector<QString> sharedStrings(Workbook& book, const SheetLimits& limits) {
    std::vector<QString> strings;
    const QString name = QStringLiteral("xl/sharedStrings.xml");
    const auto data = book.part(name);
    if (!data) {
        return strings;
    }
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si") {
            if (strings.size() >= limits.maxCells) {
                throw SheetError("the workbook has more than " + std::to_string(limits.maxCells) +
                                 " texts: too large for a list of papers");
            }
            strings.push_back(richText(xml));
        }
    }
    book.check(xml, name);
    return strings;
}

std::string xlsxCellText(QXmlStreamReader& xml, const std::vector<QString>& strings) {
    const QString type = attribute(xml, "t").toString();
    QString value;
    bool hasValue = false;
    eachChild(xml, [&] {
        if (xml.name() == u"v") {
            value = xml.readElementText();
            hasValue = true;
        } else if (xml.name() == u"is") {
            value = richText(xml);
            hasValue = true;
        } else {
            xml.skipCurrentElement(); // a formula, kept beside its value
        }
    });
    if (!hasValue) {
        return {};
    }
    if (type == u"s") {
        bool ok = false;
        const qulonglong index = value.trimmed().toULongLong(&ok);
        if (!ok || index >= strings.size()) {
            throw SheetError("a cell names text " + utf8(value) +
                             " that the workbook does not have: the file is damaged");
        }
        return utf8(strings[index]);
    }
    if (type == u"b") {
        return value.trimmed() == u"1" ? "TRUE" : "FALSE";
    }
    if (type == u"inlineStr" || type == u"str" || type == u"e") {
        return utf8(value);
    }
    return numberText(value);
}

// --- ODS

// The text of an ODS paragraph, with its spaces, tabs and line breaks, through the spans and
// links it nests (as deep as they go: a loop, not a recursion, so no file runs out the stack).
void appendOdsText(QXmlStreamReader& xml, QString& text, std::size_t maxChars) {
    std::size_t depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (depth == 0) {
                return;
            }
            --depth;
        } else if (token == QXmlStreamReader::Characters) {
            text += xml.text();
        } else if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"s") {
                const std::size_t count =
                    std::max<qulonglong>(1, attribute(xml, "c").toULongLong());
                text += QString(static_cast<qsizetype>(std::min(count, maxChars + 1)), u' ');
                xml.skipCurrentElement();
            } else if (xml.name() == u"tab") {
                text += u'\t';
                xml.skipCurrentElement();
            } else if (xml.name() == u"line-break") {
                text += u'\n';
                xml.skipCurrentElement();
            } else if (xml.name() == u"annotation" || xml.name() == u"note") {
                xml.skipCurrentElement(); // a comment on the cell, not its text
            } else {
                ++depth;
            }
        }
        if (static_cast<std::size_t>(text.size()) > maxChars) {
            throw SheetError("a cell holds more than " + std::to_string(maxChars) +
                             " characters: too large for a list of papers");
        }
    }
}

std::string odsCellText(QXmlStreamReader& xml, const SheetLimits& limits) {
    const auto type = attribute(xml, "value-type");
    if (type == u"float" || type == u"percentage" || type == u"currency") {
        const QString value = attribute(xml, "value").toString();
        xml.skipCurrentElement();
        return numberText(value);
    }
    if (type == u"boolean") {
        const bool value = attribute(xml, "boolean-value") == u"true";
        xml.skipCurrentElement();
        return value ? "TRUE" : "FALSE";
    }
    QString text;
    eachChild(xml, [&] {
        if (xml.name() == u"p") {
            if (!text.isEmpty()) {
                text += u'\n';
            }
            appendOdsText(xml, text, limits.maxPartBytes);
        } else {
            xml.skipCurrentElement();
        }
    });
    return utf8(text);
}

// A repeat count as the sheet gives it, at least 1 and at most limit + 1 (past the limit it
// only matters that it is past).
std::size_t repeatOf(const QXmlStreamReader& xml, const char* name, std::size_t limit) {
    const qulonglong count = attribute(xml, name).toULongLong();
    return static_cast<std::size_t>(std::clamp<qulonglong>(count, 1, limit + 1));
}

void readOdsRow(QXmlStreamReader& xml, std::size_t& row, SheetBuilder& sheet,
                const SheetLimits& limits) {
    const std::size_t rows = repeatOf(xml, "number-rows-repeated", limits.maxRows);
    std::vector<std::pair<std::size_t, std::string>> cells;
    std::size_t column = 1;
    eachChild(xml, [&] {
        if (xml.name() != u"table-cell" && xml.name() != u"covered-table-cell") {
            xml.skipCurrentElement();
            return;
        }
        const std::size_t columns = repeatOf(xml, "number-columns-repeated", limits.maxColumns);
        // A covered cell lies under a merged one: what shows is the merged cell's.
        std::string text;
        if (xml.name() == u"table-cell") {
            text = odsCellText(xml, limits);
        } else {
            xml.skipCurrentElement();
        }
        if (!text.empty()) {
            if (column + columns - 1 > limits.maxColumns ||
                cells.size() + columns > limits.maxCells) {
                throw SheetError("the sheet has text past column " +
                                 std::to_string(limits.maxColumns));
            }
            for (std::size_t k = 0; k < columns; ++k) {
                cells.emplace_back(column + k, text);
            }
        }
        column = std::min(column + columns, limits.maxColumns + 2);
    });
    for (std::size_t k = 0; k < rows && !cells.empty(); ++k) {
        for (const auto& [c, text] : cells) {
            sheet.put(row + k, c, text);
        }
    }
    row = std::min(row + rows, limits.maxRows + 2);
}

} // namespace

bool canReadSpreadsheets() {
    return true;
}

std::vector<SheetRow> readXlsxSheet(const std::filesystem::path& file, const SheetLimits& limits) {
    Workbook book(file, "XLSX", limits);
    const QString name = firstSheetPart(book);
    const std::vector<QString> strings = sharedStrings(book, limits);
    const QByteArray data = book.requiredPart(name);
    SheetBuilder sheet(limits);
    QXmlStreamReader xml(data);
    std::size_t row = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"row") {
            continue;
        }
        const qulonglong given = attribute(xml, "r").toULongLong();
        row = given > 0 ? static_cast<std::size_t>(std::min<qulonglong>(given, limits.maxRows + 1))
                        : row + 1;
        std::size_t column = 0;
        eachChild(xml, [&] {
            if (xml.name() != u"c") {
                xml.skipCurrentElement();
                return;
            }
            const std::size_t given = columnOf(attribute(xml, "r"));
            column = given > 0 ? given : column + 1;
            std::string text = xlsxCellText(xml, strings);
            if (!text.empty()) {
                sheet.put(row, column, std::move(text));
            }
        });
    }
    book.check(xml, name);
    return sheet.take();
}

std::vector<SheetRow> readOdsSheet(const std::filesystem::path& file, const SheetLimits& limits) {
    Workbook book(file, "ODS", limits);
    const QString name = QStringLiteral("content.xml");
    const QByteArray data = book.requiredPart(name);
    SheetBuilder sheet(limits);
    QXmlStreamReader xml(data);
    std::size_t row = 1;
    int depth = 0; // inside the first table: 1 and more
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (depth == 0 && xml.name() == u"table") {
                depth = 1;
            } else if (depth > 0 && xml.name() == u"table-row") {
                readOdsRow(xml, row, sheet, limits);
            } else if (depth > 0) {
                ++depth; // row groups, header rows, columns
            }
        } else if (token == QXmlStreamReader::EndElement && depth > 0 && --depth == 0) {
            break; // the first sheet only
        }
    }
    book.check(xml, name);
    return sheet.take();
}

} // namespace cataloguetool
