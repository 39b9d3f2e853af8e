/*
 * Builds the style sheet from a resource and puts it, with the drawn looks, on a window.
 * darkStyleSheet replaces each "@name" known to the palette with its colour. applyDarkStyle stores
 * the result in a SheetKeeper owned by the window, gives it to the children there are, and
 * installs the check box and field looks by object name. The keeper stays on as an event filter
 * and gives the same sheet to children polished later.
 */
#include "style/DarkStyle.h"

#include "style/CheckBoxLook.h"
#include "style/FieldLook.h"
#include "style/Palette.h"

#include <QCheckBox>
#include <QChildEvent>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

namespace style {

namespace {

// Compiled once, on first use. Group 1 is the name without its '@', the form in which the
// palette's names are looked up.
const QRegularExpression& colourName() {
    static const QRegularExpression pattern(QStringLiteral("@([A-Za-z][A-Za-z0-9]*)"));
    return pattern;
}

// Alpha is written on the 0 to 255 scale like the other channels: 0x80FF0000 becomes "rgba(255, 0,
// 0, 128)".
QString sheetColour(QRgb value) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(qRed(value))
        .arg(qGreen(value))
        .arg(qBlue(value))
        .arg(qAlpha(value));
}

// Which controls of the window take which look, by their names.
struct LookedUp {
    const char* objectName;
    const char* styleName;
};
constexpr LookedUp lookups[] = {
    {"ListBox_Articles", "transparentlistboxstyle"}, {"CheckBox_Title", "CheckBox1Style1"},
    {"CheckBox_Authors", "CheckBox1Style1"},         {"CheckBox_Tags", "CheckBox1Style1"},
    {"CheckBox_PaperText", "CheckBox1Style1"},       {"ClearingEdit1", "clearingeditstyle"},
};

// Keeps the sheet on child widgets the window gains later.
class SheetKeeper : public QObject {
public:
    // As a child of the window the keeper is destroyed with it; its object name is what
    // applyDarkStyle looks for on a later call.
    SheetKeeper(QWidget* window, QString sheet) : QObject(window), m_sheet(std::move(sheet)) {
        setObjectName(QStringLiteral("backgroundstyle"));
        window->installEventFilter(this);
    }
    const QString& sheet() const { return m_sheet; }

    void give(QWidget* child) const {
        // Child dialogs are windows and are passed over. A child with a sheet keeps its own, which
        // also makes giving the sheet twice harmless.
        if (!child->isWindow() && child->styleSheet().isEmpty()) {
            child->setStyleSheet(m_sheet);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // ChildPolished, unlike ChildAdded, comes once the child is fully constructed; at
        // ChildAdded the cast to QWidget could still fail.
        if (watched == parent() && event->type() == QEvent::ChildPolished) {
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
                give(child);
            }
        }
        return false;
    }

private:
    QString m_sheet;
};

} // namespace

QString darkStyleSheet() {
    QFile file(darkSheetResource);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString source = QString::fromUtf8(file.readAll());
#ifndef PAPERDESK_HAVE_SVG
    // The sheet's SVG parts as their PNG renderings (with @2x and @3x beside them).
    source.replace(QStringLiteral(".svg)"), QStringLiteral(".png)"));
#endif
    QHash<QString, QString> colours;
    for (const auto& named : palette::sheetColours) {
        colours.insert(
            QString::fromLatin1(named.name.data(), static_cast<qsizetype>(named.name.size())),
            sheetColour(named.value));
    }
    QString sheet;
    sheet.reserve(source.size());
    qsizetype done = 0;
    // Copies the text between matches and puts colours in place of names. In "color: @ink;" the
    // match spans 7 to 11: "color: " is copied, the colour appended, and done becomes 11. An
    // unknown name leaves done where it was, so the next copy takes the name along unchanged.
    for (auto it = colourName().globalMatch(source); it.hasNext();) {
        const auto match = it.next();
        const auto found = colours.constFind(match.captured(1));
        if (found == colours.constEnd()) {
            continue; // left as it is, so that unresolvedSheetNames reports it
        }
        sheet += QStringView(source).mid(done, match.capturedStart() - done);
        sheet += *found;
        done = match.capturedEnd();
    }
    sheet += QStringView(source).mid(done);
    return sheet;
}

// Uses the same pattern as the replacement, so it finds just what that left over; a name left in
// two places is listed twice.
QStringList unresolvedSheetNames(const QString& sheet) {
    QStringList names;
    for (auto it = colourName().globalMatch(sheet); it.hasNext();) {
        names << it.next().captured(1);
    }
    return names;
}

QString styleNameOf(const QString& objectName) {
    for (const LookedUp& entry : lookups) {
        if (objectName == QLatin1String(entry.objectName)) {
            return QString::fromLatin1(entry.styleName);
        }
    }
    return {};
}

void applyDarkStyle(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    // SheetKeeper has no meta-object of its own, so it is found by name and type.
    auto* keeper = dynamic_cast<SheetKeeper*>(
        window->findChild<QObject*>(QStringLiteral("backgroundstyle"), Qt::FindDirectChildrenOnly));
    // The sheet is read and filled in only when the keeper is made; later calls reuse the stored
    // copy.
    if (keeper == nullptr) {
        keeper = new SheetKeeper(window, darkStyleSheet());
    }
    // The ground: the window's own palette, which child windows (dialogs) do not inherit.
    QPalette ground = window->palette();
    ground.setColor(QPalette::Window, QColor::fromRgba(palette::ground));
    window->setPalette(ground);
    window->setAutoFillBackground(true);

    // Direct children are enough, because Qt applies a widget's sheet to its descendants too.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        keeper->give(child);
    }
    // This search goes through the whole tree, so boxes nested in containers are found; install
    // returns the existing look on a repeated call.
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
        if (styleNameOf(box->objectName()) == QLatin1String("CheckBox1Style1")) {
            CheckBoxLook::install(box);
        }
    }
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (styleNameOf(field->objectName()) == QLatin1String("clearingeditstyle")) {
            FieldLook::install(field);
        }
    }
}

} // namespace style
