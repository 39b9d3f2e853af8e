/*
 * Turns a JSON description of an entry's parts into a flat vector of objects, and computes their
 * rectangles for an entry of a given size. readObject walks the tree depth first, so a parent's
 * index is lower than its children's, and the links between them are indexes into that vector.
 * layout relies on this order to need only one forward pass. Data that breaks a rule checked here
 * ends the reading through fail, which throws, so no half-read template is returned.
 */
#include "app/EntryTemplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace app {

namespace {

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(("Entry template: " + what).toStdString());
}

// A missing or non-numeric side counts as 0, so an object without margins or padding in the data
// has none.
QMarginsF readMargins(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    return QMarginsF(o.value("left").toDouble(), o.value("top").toDouble(),
                     o.value("right").toDouble(), o.value("bottom").toDouble());
}

QColor readColor(const QJsonValue& value, const QString& where) {
    // "#AARRGGBB", as the template gives its colours.
    const QColor color = QColor::fromString(value.toString());
    if (!color.isValid()) {
        fail("bad colour \"" + value.toString() + "\" in " + where);
    }
    return color;
}

// AlignAbsolute keeps Qt from swapping left and right in a right-to-left layout. Names not tested
// for here fall to the last branch of each chain: left horizontally, centred vertically.
Qt::Alignment readTextAlign(const QJsonObject& o) {
    Qt::Alignment align;
    const QString horz = o.value("horzTextAlign").toString("taLeading");
    // The texts run right to left, so their trailing end is at the right.
    if (horz == "taTrailing") {
        align |= Qt::AlignRight | Qt::AlignAbsolute;
    } else if (horz == "taCenter") {
        align |= Qt::AlignHCenter;
    } else {
        align |= Qt::AlignLeft | Qt::AlignAbsolute;
    }
    const QString vert = o.value("vertTextAlign").toString("taCenter");
    if (vert == "taLeading") {
        align |= Qt::AlignTop;
    } else if (vert == "taTrailing") {
        align |= Qt::AlignBottom;
    } else {
        align |= Qt::AlignVCenter;
    }
    return align;
}

void readObject(const QJsonObject& o, int parent, std::vector<EntryTemplate::Object>& out,
                int depth) {
    // The root is at depth 0, so 17 levels are accepted; the limit bounds the recursion.
    if (depth > 16) {
        fail("objects nested too deeply");
    }
    EntryTemplate::Object obj;
    obj.styleName = o.value("styleName").toString();
    const QString where = obj.styleName.isEmpty() ? QString("an unnamed object") : obj.styleName;
    const QString cls = o.value("class").toString();
    if (cls == "TLayout") {
        obj.kind = EntryTemplate::Kind::Layout;
    } else if (cls == "TImage") {
        obj.kind = EntryTemplate::Kind::Image;
    } else if (cls == "TText") {
        obj.kind = EntryTemplate::Kind::Text;
    } else {
        fail("unknown class \"" + cls + "\" of " + where);
    }
    const auto align = alignFromName(o.value("align").toString("alNone"));
    if (!align) {
        fail("unknown alignment of " + where);
    }
    obj.place.align = *align;
    obj.place.design = QRectF(o.value("x").toDouble(), o.value("y").toDouble(),
                              o.value("width").toDouble(), o.value("height").toDouble());
    obj.place.margins = readMargins(o.value("margins"));
    obj.place.visible = o.value("visible").toBool(true);
    obj.padding = readMargins(o.value("padding"));
    obj.parent = parent;
    obj.hitTest = o.value("hitTest").toBool(obj.kind == EntryTemplate::Kind::Image);
    if (obj.kind == EntryTemplate::Kind::Text) {
        obj.color = readColor(o.value("color"), where);
        obj.text = o.value("text").toString();
        obj.textAlign = readTextAlign(o);
    }
    if (o.contains("picture")) {
        const QJsonObject pic = o.value("picture").toObject();
        const int w = pic.value("width").toInt();
        const int h = pic.value("height").toInt();
        // toInt gives 0 for a missing or fractional number, which is refused here too. The upper
        // bound keeps one picture to 4096 x 4096 x 4 bytes, 64 MiB.
        if (w < 1 || h < 1 || w > 4096 || h > 4096) {
            fail("bad picture size of " + where);
        }
        obj.picture = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        obj.picture.fill(readColor(pic.value("color"), where));
    }
    if (o.contains("glow")) {
        const QJsonObject glow = o.value("glow").toObject();
        if (glow.value("trigger").toString() != "IsMouseOver=true") {
            fail("unsupported glow trigger of " + where);
        }
        obj.glow = EntryTemplate::Glow{readColor(glow.value("color"), where),
                                       glow.value("softness").toDouble(),
                                       glow.value("opacity").toDouble(1)};
    }

    // The parent is reached by index, not by a reference, since push_back may move the vector's
    // storage during the recursion. For a root with children A and C, where A has a child B, the
    // indexes are root 0, A 1, B 2, C 3, and the root's children are {1, 3}.
    const int index = static_cast<int>(out.size());
    out.push_back(std::move(obj));
    if (parent >= 0) {
        out[static_cast<std::size_t>(parent)].children.push_back(index);
    }
    for (const QJsonValue& child : o.value("children").toArray()) {
        if (!child.isObject()) {
            fail("a child of " + where + " is not an object");
        }
        readObject(child.toObject(), index, out, depth + 1);
    }
}

} // namespace

EntryTemplate EntryTemplate::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (!doc.isObject()) {
        fail(error.errorString());
    }
    EntryTemplate t;
    readObject(doc.object(), -1, t.m_objects, 0);
    // Comes after readObject, which has put the root at index 0, where height() looks.
    if (t.height() <= 0) {
        fail("the root has no height");
    }
    return t;
}

EntryTemplate EntryTemplate::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail("cannot read " + path);
    }
    return fromJson(file.readAll());
}

// Of several objects with the same name the first in drawing order is found. Unnamed objects are
// passed over, so an empty name gives -1.
int EntryTemplate::find(QStringView styleName) const {
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (!m_objects[i].styleName.isEmpty() &&
            m_objects[i].styleName.compare(styleName, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<QRectF> EntryTemplate::layout(const QRectF& entry) const {
    std::vector<QRectF> rects(m_objects.size());
    // The root fills the entry: its own alignment, position and margins are not used. The template
    // must hold at least this object, as one from fromJson does.
    rects[0] = entry;
    std::vector<AlignItem> items;
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const Object& obj = m_objects[i];
        if (obj.children.empty()) {
            continue;
        }
        items.clear();
        for (int child : obj.children) {
            items.push_back(m_objects[static_cast<std::size_t>(child)].place);
        }
        // rects[i] is final by now, as its parent was handled at a lower index. The results come
        // in the order of obj.children, so c indexes both.
        const std::vector<QRectF> placed = alignItems(rects[i], obj.padding, items);
        for (std::size_t c = 0; c < placed.size(); ++c) {
            rects[static_cast<std::size_t>(obj.children[c])] = placed[c];
        }
    }
    return rects;
}

} // namespace app
