#include "app/ArticleDelegate.h"

#include "style/EntryLook.h"
#include "style/Fonts.h"
#include "style/Palette.h"
#include "style/Shapes.h"

#include <QAbstractItemView>
#include <QGlyphRun>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

namespace app {

namespace {

// A picture's size in device-independent pixels.
QSizeF logicalSize(const QPixmap& picture) {
    return picture.deviceIndependentSize();
}

// A picture centred in its box, scaled down to fit when it is larger, keeping its proportions.
QRectF fitCentred(const QSizeF& picture, const QRectF& box) {
    QSizeF size = picture;
    if (size.width() > box.width() || size.height() > box.height()) {
        size = size.scaled(box.size(), Qt::KeepAspectRatio);
    }
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                  size.width(), size.height());
}

// The text a line shows: a line has no second line to break to, so each control character
// (line break, tab) and each line or paragraph separator is drawn as one space.
QString shownText(const QString& text) {
    const auto breaks = [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Separator_Line ||
               category == QChar::Separator_Paragraph;
    };
    if (std::none_of(text.cbegin(), text.cend(), breaks)) {
        return text;
    }
    QString shown = text;
    std::replace_if(shown.begin(), shown.end(), breaks, QChar(u' '));
    return shown;
}

// A line reads in the direction of its first strong character outside isolates; a line with
// none reads right to left, as the window does.
Qt::LayoutDirection lineDirection(const QString& text) {
    int isolates = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(code)) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++isolates;
            break;
        case QChar::DirPDI:
            isolates = std::max(0, isolates - 1);
            break;
        case QChar::DirL:
            if (isolates == 0) {
                return Qt::LeftToRight;
            }
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0) {
                return Qt::RightToLeft;
            }
            break;
        default:
            break;
        }
    }
    return Qt::RightToLeft;
}

// One line of text laid out in its box's width; invalid when there is nothing to lay out.
QTextLine layOutLine(QTextLayout& layout, const QString& text, Qt::LayoutDirection direction,
                     Qt::Alignment align, qreal width) {
    layout.setText(text);
    QTextOption option(align);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(width);
    }
    layout.endLayout();
    return line;
}

// Whether a line's text is wider than its box, and so drawn cut.
bool isCut(const QString& text, qreal width, Qt::Alignment align, const QFont& font) {
    QTextLayout layout(QString(), font);
    const QTextLine line = layOutLine(layout, text, lineDirection(text), align, width);
    return line.isValid() && line.naturalTextWidth() > width;
}

// How much of a line's text an elided line still shows before its ellipsis, which is "…", or
// "..." in a face without it. A joiner that keeps a cut letter joined to the ellipsis counts as
// the letter's.
qsizetype keptBeforeEllipsis(const QString& text, const QString& elided) {
    const qsizetype ellipsis = elided.endsWith(QChar(0x2026))          ? 1
                               : elided.endsWith(QLatin1String("...")) ? 3
                                                                       : 0;
    const qsizetype before = elided.size() - ellipsis;
    const qsizetype most = std::min(before, text.size());
    qsizetype kept = 0;
    while (kept < most && elided[kept] == text[kept]) {
        ++kept;
    }
    return kept + 1 == before && elided[kept] == QChar(0x200D) ? before : kept;
}

// Paints the marks behind the runs of a line's text that a search matched, as far as the line
// shows the text: behind the glyphs of each run, wherever the text's directions put them, and
// as high as the line's box, so that the marks of two lines never meet. The glyphs of a run
// are where the layout placed them, in pieces of one direction and face each.
void paintMatchMarks(QPainter* painter, const QTextLine& line, const MatchRuns& runs,
                     qsizetype shown, const QRectF& box) {
    std::vector<std::pair<qreal, qreal>> spans;
    for (const search::MatchRun& run : runs) {
        const auto begin = static_cast<int>(std::min<std::size_t>(run.begin, shown));
        const auto end = static_cast<int>(std::min<std::size_t>(run.begin + run.length, shown));
        if (begin < end) {
            for (const QGlyphRun& glyphs : line.glyphRuns(begin, end - begin)) {
                spans.emplace_back(glyphs.boundingRect().left(), glyphs.boundingRect().right());
            }
        }
    }
    std::sort(spans.begin(), spans.end());
    const QColor mark = QColor::fromRgba(style::palette::matchMark);
    const auto fill = [&](qreal left, qreal right) {
        painter->fillRect(QRectF(box.left() + left, box.top(), right - left, box.height() - 1),
                          mark);
    };
    for (std::size_t i = 0; i < spans.size();) {
        // Pieces side by side are one mark, so that no seam shows between them.
        auto [left, right] = spans[i];
        for (++i; i < spans.size() && spans[i].first <= right + 0.5; ++i) {
            right = std::max(right, spans[i].second);
        }
        fill(left, right);
    }
}

// Paints a laid-out line in its box, over the marks of the runs that a search matched.
void drawLine(QPainter* painter, const QRectF& box, const QTextLine& line, qsizetype shown,
              const QColor& color, Qt::Alignment align, const MatchRuns& runs) {
    qreal y = box.top();
    if (align & Qt::AlignVCenter) {
        y += (box.height() - line.height()) / 2;
    } else if (align & Qt::AlignBottom) {
        y += box.height() - line.height();
    }
    // Persian glyphs may reach above and below the line's box: they are drawn uncut.
    // The marks first, the glyphs over them in the line's own colour.
    paintMatchMarks(painter, line, runs, shown, box);
    painter->setPen(color);
    line.draw(painter, QPointF(box.left(), y));
}

} // namespace

// A line's text laid out in its box, as it is drawn: shaping is most of a line's drawing, and
// the same lines are drawn again and again (a hover, a scroll back, a search that lists them).
struct ArticleDelegate::LaidOutLine {
    QTextLayout layout;
    QTextLine line;      // invalid when there is nothing to draw
    qsizetype shown = 0; // how much of the text the line shows before its ellipsis
};

ArticleDelegate::ArticleDelegate(EntryTemplate entryTemplate, QObject* parent)
    : QAbstractItemDelegate(parent), m_template(std::move(entryTemplate)) {}

ArticleDelegate::~ArticleDelegate() = default;

const ArticleDelegate::LaidOutLine& ArticleDelegate::laidOutLine(const QString& value,
                                                                 const QFont& font,
                                                                 Qt::Alignment align, qreal width,
                                                                 qreal pixelRatio) const {
    // The font is compared whole on a hit: its key leaves out all but the first of its faces.
    QString key = value;
    key += QChar(0);
    key += QString::number(width) + u' ' + QString::number(int(align)) + u' ' +
           QString::number(pixelRatio);
    if (const LaidOutLine* cached = m_lines.object(key); cached && cached->layout.font() == font) {
        return *cached;
    }
    auto laid = std::make_unique<LaidOutLine>();
    laid->layout.setFont(font);
    // Control characters become spaces one for one, so the runs stay where they were.
    const QString text = shownText(value);
    const Qt::LayoutDirection direction = lineDirection(text);
    laid->line = layOutLine(laid->layout, text, direction, align, width);
    laid->shown = text.size();
    // The line holds one line of text; what does not fit is cut at the text's logical end,
    // which is the right for a Latin line and the left for a Persian one. Most lines fit, and
    // are then shaped once.
    if (laid->line.isValid() && laid->line.naturalTextWidth() > width) {
        const QString elided = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
        laid->shown = keptBeforeEllipsis(text, elided);
        laid->line = layOutLine(laid->layout, elided, direction, align, width);
    }
    const LaidOutLine& made = *laid;
    m_lines.insert(key, laid.release());
    return made;
}

QFont ArticleDelegate::lineFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(11);
    // The Persian face has no Latin letters: they come from the Latin face compiled in beside
    // it, and only what neither has from the default face.
    font.setFamilies(style::listFaceFamilies() << base.family());
    return font;
}

QSize ArticleDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Entries take the list's full width, whatever it is.
    return QSize(1, static_cast<int>(std::lround(m_template.height())));
}

const std::vector<QRectF>& ArticleDelegate::layoutFor(qreal width) const {
    if (width != m_layoutWidth) {
        m_layout = m_template.layout(QRectF(0, 0, width, m_template.height()));
        m_layoutWidth = width;
    }
    return m_layout;
}

const std::vector<ArticleDelegate::Roles>&
ArticleDelegate::rolesFor(const QAbstractItemModel* model) const {
    if (model != m_rolesModel || m_roles.empty()) {
        const QHash<int, QByteArray> names = model->roleNames();
        const auto roleNamed = [&names](const QString& name) {
            for (auto it = names.cbegin(); it != names.cend(); ++it) {
                if (QString::fromUtf8(it.value()).compare(name, Qt::CaseInsensitive) == 0) {
                    return it.key();
                }
            }
            return -1;
        };
        m_roles.assign(m_template.objects().size(), Roles{});
        for (std::size_t i = 0; i < m_roles.size(); ++i) {
            const EntryTemplate::Object& obj = m_template.objects()[i];
            if (obj.styleName.isEmpty()) {
                continue;
            }
            m_roles[i].data = roleNamed(obj.styleName);
            m_roles[i].bitmap = roleNamed(obj.styleName + ".Bitmap");
            m_roles[i].onClick = roleNamed(obj.styleName + ".OnClick");
            m_roles[i].matches = roleNamed(obj.styleName + ".Matches");
            if (obj.styleName.compare(QLatin1String("icon"), Qt::CaseInsensitive) == 0) {
                m_roles[i].bitmap = roleNamed(QStringLiteral("Bitmap"));
            }
        }
        m_rolesModel = model;
    }
    return m_roles;
}

const QPixmap& ArticleDelegate::designPicture(std::size_t object) const {
    if (m_designPictures.empty()) {
        for (const EntryTemplate::Object& obj : m_template.objects()) {
            m_designPictures.push_back(obj.picture.isNull() ? QPixmap()
                                                            : QPixmap::fromImage(obj.picture));
        }
    }
    return m_designPictures[object];
}

void ArticleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // The list itself draws the band behind every second entry.
    const QWidget* widget = option.widget;
    const bool listHasFocus = widget != nullptr && widget->hasFocus();
    if (option.state & QStyle::State_Selected) {
        style::paintSelection(*painter, QRectF(option.rect), listHasFocus);
    } else if (listHasFocus && (option.state & QStyle::State_HasFocus) &&
               (option.state & QStyle::State_KeyboardFocusChange)) {
        // The entry the focus marked, before any is selected: the list shows where the
        // keyboard is once the keyboard has moved the focus there.
        style::paintFocusMark(*painter, QRectF(option.rect),
                              QColor::fromRgba(style::palette::focusMark));
    }

    const std::vector<QRectF>& layout = layoutFor(option.rect.width());
    const std::vector<Roles>& roles = rolesFor(index.model());
    const QPointF origin = option.rect.topLeft();
    const QFont font = lineFont(option.font);

    painter->save();
    // A glow stays within its entry, so repainting the entry takes it away again.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const EntryTemplate::Object& obj = m_template.objects()[i];
        if (!obj.place.visible) {
            continue;
        }
        const QRectF box = layout[i].translated(origin);
        if (obj.kind == EntryTemplate::Kind::Text) {
            const QVariant value = roles[i].data >= 0 ? index.data(roles[i].data) : QVariant();
            const MatchRuns runs = value.isValid() && roles[i].matches >= 0
                                       ? index.data(roles[i].matches).value<MatchRuns>()
                                       : MatchRuns();
            const LaidOutLine& laid =
                laidOutLine(value.isValid() ? value.toString() : obj.text, font, obj.textAlign,
                            box.width(), painter->device()->devicePixelRatioF());
            if (laid.line.isValid()) {
                drawLine(painter, box, laid.line, laid.shown, obj.color, obj.textAlign, runs);
            }
        } else if (obj.kind == EntryTemplate::Kind::Image) {
            const QVariant value = roles[i].bitmap >= 0 ? index.data(roles[i].bitmap) : QVariant();
            QPixmap picture;
            if (value.isValid()) {
                picture = value.value<QPixmap>();
            } else {
                picture = designPicture(i);
            }
            if (picture.isNull() || picture.width() <= 0) {
                continue;
            }
            const QRectF target = fitCentred(logicalSize(picture), box);
            if (obj.glow && m_hoveredObject == static_cast<int>(i) && m_hoveredIndex == index) {
                style::paintGlow(*painter, target, picture);
            }
            const bool pressed = m_pressedObject == static_cast<int>(i) && m_pressedIndex == index;
            if (pressed) {
                style::paintPressed(*painter, target);
            }
            painter->setRenderHint(QPainter::SmoothPixmapTransform,
                                   pressed || target.size() != logicalSize(picture));
            painter->drawPixmap(pressed ? style::pressedRect(target) : target, picture,
                                picture.rect());
        }
    }
    painter->restore();
}

QString ArticleDelegate::clippedText(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    if (!index.isValid()) {
        return {};
    }
    const std::vector<QRectF>& layout = layoutFor(option.rect.width());
    const std::vector<Roles>& roles = rolesFor(index.model());
    const QFont font = lineFont(option.font);
    QStringList whole;
    bool cut = false;
    for (const int role : {ArticleListModel::TitleRole, ArticleListModel::AuthorsRole}) {
        const QString text = shownText(index.data(role).toString());
        whole << text;
        for (std::size_t i = 0; i < layout.size() && !cut; ++i) {
            const EntryTemplate::Object& obj = m_template.objects()[i];
            // A line that is not shown cannot be read either.
            cut = roles[i].data == role && obj.kind == EntryTemplate::Kind::Text &&
                  !text.isEmpty() &&
                  (!obj.place.visible || isCut(text, layout[i].width(), obj.textAlign, font));
        }
    }
    return cut ? whole.join(u'\n') : QString();
}

QString ArticleDelegate::toolTipText(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const QString clipped = clippedText(option, index);
    const QString passage = index.data(ArticleListModel::PassageRole).toString();
    if (passage.isEmpty()) {
        return clipped;
    }
    // Rich text, for the marked match: the lines before it are escaped, each in its direction.
    QString rich = QStringLiteral("<qt>");
    if (!clipped.isEmpty()) {
        for (const QString& line : clipped.split(u'\n')) {
            rich += QStringLiteral("<p dir=\"%1\">%2</p>")
                        .arg(line.isRightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr"),
                             line.toHtmlEscaped());
        }
    }
    return rich + passage + QStringLiteral("</qt>");
}

bool ArticleDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip) {
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    }
    const QString text = toolTipText(option, index);
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // In the entries' faces, as the lines it completes, rather than the platform's tooltip face
    // (a serif one under Wine). The program's tooltips are the list's.
    if (const QFont font = lineFont(view->font()); QToolTip::font() != font) {
        QToolTip::setFont(font);
    }
    QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    return true;
}

int ArticleDelegate::objectAt(const QRect& itemRect, const QPoint& pos) const {
    const std::vector<QRectF>& layout = layoutFor(itemRect.width());
    const QPointF local = QPointF(pos) - QPointF(itemRect.topLeft());
    // The topmost object wins: the later in drawing order.
    for (std::size_t i = layout.size(); i-- > 0;) {
        const EntryTemplate::Object& obj = m_template.objects()[i];
        if (obj.hitTest && obj.place.visible && layout[i].contains(local)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QRect ArticleDelegate::objectRect(const QRect& itemRect, int object) const {
    const std::vector<QRectF>& layout = layoutFor(itemRect.width());
    if (object < 0 || static_cast<std::size_t>(object) >= layout.size()) {
        return {};
    }
    return layout[static_cast<std::size_t>(object)].translated(itemRect.topLeft()).toAlignedRect();
}

EntryAction ArticleDelegate::actionOf(const QModelIndex& index, int object) const {
    if (!index.isValid() || object < 0 ||
        static_cast<std::size_t>(object) >= m_template.objects().size()) {
        return {};
    }
    const int role = rolesFor(index.model())[static_cast<std::size_t>(object)].onClick;
    if (role < 0) {
        return {};
    }
    return index.data(role).value<EntryAction>();
}

void ArticleDelegate::setPressed(const QModelIndex& index, int object) {
    m_pressedIndex = index;
    m_pressedObject = index.isValid() ? object : -1;
}

void ArticleDelegate::setHovered(const QModelIndex& index, int object) {
    m_hoveredIndex = index;
    m_hoveredObject = index.isValid() ? object : -1;
}

} // namespace app
