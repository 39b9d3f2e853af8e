#pragma once

#include "app/Align.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace app {

// The look of an article entry: a tree of layouts, pictures and texts read from its data file,
// and the place of each part for an entry of a given size.
class EntryTemplate {
public:
    enum class Kind { Layout, Image, Text };

    struct Glow {
        QColor color;
        qreal softness = 0;
        qreal opacity = 1;
    };

    struct Object {
        QString styleName; // may be empty: such objects are only containers
        Kind kind = Kind::Layout;
        AlignItem place;
        QMarginsF padding;
        int parent = -1;
        std::vector<int> children;
        bool hitTest = false;
        // Design values, shown where no slot of the entry reaches the object.
        QColor color;   // text colour
        QString text;   // text
        QImage picture; // picture; null means none
        Qt::Alignment textAlign = Qt::AlignLeft | Qt::AlignVCenter;
        std::optional<Glow> glow; // shown while the pointer is over the object
    };

    // Reads a template; throws std::runtime_error naming what is wrong with the data.
    static EntryTemplate fromJson(const QByteArray& json);
    static EntryTemplate fromFile(const QString& path);

    // The objects in drawing order (each after its parent, later siblings above earlier ones);
    // the first is the root.
    const std::vector<Object>& objects() const { return m_objects; }
    qreal height() const { return m_objects.front().place.design.height(); }

    // The object with this style name, compared regardless of letter case, searched in all of
    // the tree; -1 when there is none.
    int find(QStringView styleName) const;

    // Every object's rectangle for an entry that occupies `entry`.
    std::vector<QRectF> layout(const QRectF& entry) const;

private:
    std::vector<Object> m_objects;
};

} // namespace app
