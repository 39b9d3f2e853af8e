#include "app/MainWindow.h"

#include "app/ArticleDelegate.h"
#include "app/ArticleListModel.h"
#include "app/ArticleListView.h"
#include "app/DesktopOpen.h"
#include "app/EntryTemplate.h"
#include "app/FieldCheckBox.h"
#include "app/MessageBoxes.h"
#include "app/PaperCount.h"
#include "app/PaperTextSearch.h"
#include "app/PaperTextWorker.h"
#include "app/PictureBox.h"
#include "app/ProgramFile.h"
#include "app/QtText.h"
#include "app/SaveDialog.h"
#include "app/SearchField.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Connection.h"
#include "papers/PaperError.h"
#include "papers/PaperPath.h"
#include "papers/SafeCopy.h"
#include "papers/SaveTarget.h"
#include "style/DarkStyle.h"
#include "style/Fonts.h"
#include "style/Pictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace app {

namespace {

const QString kCaption = QStringLiteral("Velmora| مقالههای  پذیرفته شده");
const QString kAtLeastOneField = QStringLiteral("حداقل یکی از گزینهها باید انتخاب شده باشد.");
constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 600;
constexpr int kBannerHeight = 60;
constexpr int kBarHeight = 40;
// The search bar's controls, from its right edge inwards: the label, the field, the title box
// with the gap after it, the authors box. The bar's rest, at its left, holds the count.
constexpr int kLabelWidth = 50;
constexpr int kFieldWidth = 273;
constexpr int kBoxWidth = 64;
constexpr int kTitleBoxGap = 10;
constexpr int kBarControlsWidth = kLabelWidth + kFieldWidth + kBoxWidth + kTitleBoxGap + kBoxWidth;
// The paper text box, shown only with an index, in the keywords box's place and size.
constexpr int kWideBoxWidth = 96;
constexpr int kNoteMargin = 8;

template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

FieldCheckBox* fieldBox(QWidget* parent, const char* name, const QString& caption, bool checked,
                        bool visible) {
    auto* box = named(new FieldCheckBox(caption, parent), name);
    box->setChecked(checked);
    box->setVisible(visible);
    box->setProperty("styleLookup", QStringLiteral("CheckBox1Style1"));
    box->setAccessibleName(caption);
    return box;
}

} // namespace

MainWindow::MainWindow(QString programFolder, QWidget* parent)
    : QWidget(parent), m_programFolder(std::move(programFolder)) {
    addListFacesAside();
    startLoading();
    m_paperText = std::make_unique<PaperTextSearch>(m_programFolder);
    if (m_paperText->available()) {
        m_textWorker = std::make_unique<PaperTextWorker>(*m_paperText);
    }
    buildDesign();
    connectHandlers();
    loadArticles();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildDesign() {
    setObjectName(QStringLiteral("TForm_Main"));
    // The window's geometry is fixed in every language; its texts run right to left inside
    // their boxes. A right-to-left translation of Qt would mirror it otherwise.
    setLayoutDirection(Qt::LeftToRight);
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_StyledBackground);
    setWindowIcon(style::programIcon());

    // Stored order: the list area, the banner strip, the search bar. Later siblings are drawn
    // above earlier ones, and the focus chain follows this order.
    m_listArea = named(new LayoutWidget(this), "Layout1");
    m_documentPicture = named(new PictureBox(m_listArea), "Image2");
    m_documentPicture->hide();
    m_articleList = named(new ArticleListView(m_listArea), "ListBox_Articles");
    m_articleList->setProperty("styleLookup", QStringLiteral("transparentlistboxstyle"));
    m_articleList->setAccessibleName(QStringLiteral("فهرست مقاله‌ها"));
    m_articleList->setAlternatingRowColors(true);
    {
        // The band behind every second entry, unless the style gives one of its own.
        QPalette palette = m_articleList->palette();
        palette.setColor(QPalette::AlternateBase, QColor::fromRgba(0x20000000));
        m_articleList->setPalette(palette);
    }
    // Kept apart from the entries, so clearing the list never touches it.
    m_savePicture = named(new PictureBox(m_articleList), "Image5");
    m_savePicture->setGeometry(600, 112, 50, 50);
    m_savePicture->hide();
    m_openPicture = named(new PictureBox(m_listArea), "Image4");
    m_openPicture->hide();
    // Shown above the emptied list after a search that matched nothing.
    m_noMatchLine = named(new QLabel(noMatchText(), m_listArea), "Label_NoMatch");
    m_noMatchLine->setLayoutDirection(Qt::RightToLeft);
    m_noMatchLine->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_noMatchLine->hide();
    // In the same place while a search of the papers' text is under way.
    m_searchingLine = named(new QLabel(searchingText(), m_listArea), "Label_Searching");
    m_searchingLine->setLayoutDirection(Qt::RightToLeft);
    m_searchingLine->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_searchingLine->hide();
    m_listArea->aligner().add(m_documentPicture, Align::None, QRect(304, 352, 50, 50));
    for (QLabel* line : {m_noMatchLine, m_searchingLine}) {
        m_listArea->aligner().add(line, Align::Top, QRect(0, 0, 0, kBarHeight),
                                  QMargins(kNoteMargin, 0, kNoteMargin, 0));
    }
    m_listArea->aligner().add(m_articleList, Align::Client, QRect());
    m_listArea->aligner().add(m_openPicture, Align::None, QRect(544, 112, 50, 50));

    m_bannerStrip = named(new LayoutWidget(this), "Layout2");
    m_banner = named(new PictureBox(m_bannerStrip), "Image1");
    m_bannerStrip->aligner().add(m_banner, Align::MostRight, QRect(0, 0, 651, kBannerHeight));

    m_searchBar = named(new LayoutWidget(this), "Layout3");
    m_tagsBox = fieldBox(m_searchBar, "CheckBox_Tags", QStringLiteral("کلمات کلیدی"), false, false);
    m_authorsBox = fieldBox(m_searchBar, "CheckBox_Authors", QStringLiteral("مولفین"), false, true);
    m_titleBox = fieldBox(m_searchBar, "CheckBox_Title", QStringLiteral("عنوان"), true, true);
    m_paperTextBox = fieldBox(m_searchBar, "CheckBox_PaperText", QStringLiteral("متن مقاله"), false,
                              m_paperText->available());
    m_searchField = named(new SearchField(m_searchBar), "ClearingEdit1");
    m_searchField->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_searchField->setAccessibleName(QStringLiteral("جستجو"));
    m_searchLabel = named(new QLabel(QStringLiteral("جستجو"), m_searchBar), "Text3");
    m_searchLabel->setAlignment(Qt::AlignCenter);
    m_searchLabel->setWordWrap(true);
    {
        QPalette palette = m_searchLabel->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        m_searchLabel->setPalette(palette);
    }
    // Texts are laid out right to left inside the label, which has no parts to mirror.
    m_paperCount = named(new QLabel(m_searchBar), "Label_PaperCount");
    m_paperCount->setLayoutDirection(Qt::RightToLeft);
    m_paperCount->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    // From the right edge inwards: the label, the field, the title box, the authors box, the
    // paper text box where there is an index, and the keywords box, which is never shown; boxes
    // not shown take no room. The count takes the rest.
    ChildAligner& bar = m_searchBar->aligner();
    bar.add(m_searchLabel, Align::Right, QRect(0, 0, kLabelWidth, kBarHeight));
    bar.add(m_searchField, Align::Right, QRect(0, 0, kFieldWidth, 24), QMargins(0, 8, 0, 8));
    bar.add(m_titleBox, Align::Right, QRect(0, 0, kBoxWidth, kBarHeight),
            QMargins(0, 0, kTitleBoxGap, 0));
    bar.add(m_authorsBox, Align::Right, QRect(0, 0, kBoxWidth, kBarHeight));
    bar.add(m_paperTextBox, Align::Right, QRect(0, 0, kWideBoxWidth, kBarHeight));
    bar.add(m_tagsBox, Align::Right, QRect(0, 0, kWideBoxWidth, kBarHeight));
    bar.add(m_paperCount, Align::Client, QRect(), QMargins(kNoteMargin, 0, kNoteMargin, 0));

    m_aligner.add(m_listArea, Align::Client, QRect());
    m_aligner.add(m_bannerStrip, Align::MostTop, QRect(0, 0, kClientWidth, kBannerHeight));
    m_aligner.add(m_searchBar, Align::Top, QRect(0, 0, kClientWidth, kBarHeight));

    QWidget::setTabOrder(m_articleList, m_paperTextBox);
    QWidget::setTabOrder(m_paperTextBox, m_authorsBox);
    QWidget::setTabOrder(m_authorsBox, m_titleBox);
    QWidget::setTabOrder(m_titleBox, m_searchField);

    m_articles = new ArticleListModel(this);
    renderPictures();
    m_delegate = new ArticleDelegate(EntryTemplate::fromFile(style::entryTemplateResource), this);
    m_articleList->setArticleDelegate(m_delegate);
    m_articleList->setModel(m_articles);

    style::applyDarkStyle(this);
    fitMinimumSize();
    resize(kClientWidth, kClientHeight);
}

void MainWindow::renderPictures() {
    const qreal ratio = devicePixelRatioF();
    // Events reach the window while it is still being built.
    if (m_articles == nullptr || ratio == m_pictureRatio) {
        return;
    }
    m_pictureRatio = ratio;
    m_banner->setPicture(style::renderPicture(style::bannerPicture, style::bannerSize, ratio));
    m_documentPicture->setPicture(
        style::renderPicture(style::documentPicture, style::documentSize, ratio));
    m_openPicture->setPicture(
        style::renderPicture(style::openPicture, style::buttonPictureSize, ratio));
    m_savePicture->setPicture(
        style::renderPicture(style::savePicture, style::buttonPictureSize, ratio));
    m_articles->setPictures(ArticleListModel::Pictures{
        m_documentPicture->picture(), m_openPicture->picture(), m_savePicture->picture()});
}

void MainWindow::connectHandlers() {
    m_articles->setActions(
        [this](const QModelIndex& entry) { runHandler([&] { openPaper(entry); }); },
        [this](const QModelIndex& entry) { runHandler([&] { savePaper(entry); }); });
    connect(m_articleList, &ArticleListView::listDoubleClicked, this,
            [this] { runHandler([&] { openSelectedPaper(); }); });
    for (QCheckBox* box : {m_tagsBox, m_paperTextBox, m_authorsBox, m_titleBox}) {
        connect(box, &QCheckBox::toggled, this,
                [this] { runHandler([&] { searchFieldsChanged(); }); });
    }
    connect(m_searchField, &SearchField::searchRequested, this,
            [this] { runHandler([&] { runSearch(); }); });
    if (m_textWorker) {
        connect(m_textWorker.get(), &PaperTextWorker::finished, this,
                [this] { runHandler([&] { paperTextSearched(m_textWorker->takeMatches()); }); });
        // The index failed for a search no longer wanted: said now, unless a search that will
        // say it is under way.
        connect(m_textWorker.get(), &PaperTextWorker::supersededFailed, this, [this] {
            if (!m_textWorker->busy()) {
                dropPaperTextSearch();
            }
        });
    }
}

std::unique_ptr<catalogue::Catalogue> MainWindow::makeCatalogue() const {
    auto made = std::make_unique<catalogue::Catalogue>(m_programFolder.toStdString());
    const QString separator = QLocale().decimalPoint();
    if (separator.size() == 1) {
        made->setDecimalSeparator(separator.front().unicode());
    }
    return made;
}

void MainWindow::addListFacesAside() {
    // Qt empties the font cache of the thread that adds a face: added by the first paint, the
    // faces made the window's other texts, drawn after the list, find their fonts and render
    // their glyphs again. Adding the first face also has fontconfig read its configuration,
    // which is then done beside the building of the window.
    try {
        m_facesAdded = std::async(std::launch::async, [] { (void)style::listFaceFamilies(); });
    } catch (const std::system_error&) {
        // No thread to be had: the first paint adds them.
    }
}

void MainWindow::startLoading() {
    m_loadingCatalogue = makeCatalogue();
    try {
        m_loading =
            std::async(std::launch::async,
                       [catalogue = m_loadingCatalogue.get(), &out = m_loadedEntries,
                        file = catalogue::Connection::locate(m_programFolder.toStdString())] {
                           readFileAhead(file.c_str());
                           catalogue->loadListing(out, 1); // a core for the window
                       });
    } catch (const std::system_error&) {
        m_loadingCatalogue.reset(); // no thread to be had: loadArticles reads it itself
    }
}

void MainWindow::loadArticles() {
    m_articles->clearSearch();
    std::vector<catalogue::ArticleEntry> entries;
    try {
        if (m_loading.valid()) {
            // The load begun with the window: its end rethrows its error.
            m_catalogue = std::move(m_loadingCatalogue);
            const auto taken = qScopeGuard([&] { entries = std::move(m_loadedEntries); });
            m_catalogue->helpLoading(); // rather than wait idle for it
            m_loading.get();
        } else {
            m_catalogue = makeCatalogue();
            m_catalogue->loadListing(entries);
        }
    } catch (...) {
        // The entries built so far, the failed one included, stay in the list.
        m_articles->setEntries(std::move(entries));
        throw;
    }
    m_articles->setEntries(std::move(entries));
    m_totalPapers = m_articles->rowCount();
    showListed(false);
}

void MainWindow::fitPaperCount() {
    // Cut at the start of its text, the count would misstate what is shown: it is left out.
    const int room = width() - barControlsWidth() - 2 * kNoteMargin;
    const bool fits = m_paperCount->fontMetrics().horizontalAdvance(m_paperCountText) <= room;
    m_paperCount->setText(fits ? m_paperCountText : QString());
}

void MainWindow::fitMinimumSize() {
    // Narrower, the bar's controls would slide out at the left; the banner may be clipped, and
    // the count left out. Lower, not even one entry (inside the list's frame of 1 pixel) would
    // show.
    setMinimumSize(barControlsWidth(), kBannerHeight + kBarHeight +
                                           m_articleList->verticalHeader()->defaultSectionSize() +
                                           2);
}

int MainWindow::barControlsWidth() const {
    return kBarControlsWidth + (m_paperTextBox->isHidden() ? 0 : kWideBoxWidth);
}

void MainWindow::showListed(bool matchedNothing) {
    m_paperCountText = paperCountText(m_articles->rowCount(), m_totalPapers);
    fitPaperCount();
    if (m_noMatchLine->isHidden() == matchedNothing) {
        m_noMatchLine->setVisible(matchedNothing);
        m_listArea->realign();
    }
}

// --- Search. ---

void MainWindow::searchFieldsChanged() {
    if (m_paperTextBox->isChecked()) {
        prepareBusyCursor();
    }
    // Setting the title box below raises its change at once, which runs this handler again,
    // nested; that run does the search, so this one must not.
    bool canContinue = true;
    if (!m_titleBox->isChecked() && !m_authorsBox->isChecked() && !m_tagsBox->isChecked() &&
        !m_paperTextBox->isChecked()) {
        MessageBoxes::current().showPlain(kAtLeastOneField);
        m_titleBox->setChecked(true);
        canContinue = false;
    }
    if (!m_searchField->text().isEmpty() && canContinue) {
        runSearch();
    }
}

QString MainWindow::passageOf(const catalogue::ArticleEntry& entry, const QString& text) {
    const catalogue::PaperTextMatch* match =
        catalogue::findPaperTextMatch(m_paperTextMatches, entry.id());
    if (match == nullptr || match->paperKey != entry.paperKey()) {
        return {};
    }
    const QString passage = m_paperText->passage(entry.id(), textView(text));
    if (m_paperText->hasProblem()) {
        // Asked for while a tooltip is being made: the report waits until that is done.
        QTimer::singleShot(0, this, [this] { dropPaperTextSearch(); });
    }
    return passage;
}

void MainWindow::dropPaperTextSearch() {
    const QString problem = m_paperText->takeProblem();
    if (!problem.isEmpty()) {
        MessageBoxes::current().showPlain(problem);
    }
    if (m_paperTextBox->isHidden()) {
        return;
    }
    // Not the user's change: no search of its own, and no at-least-one message.
    const QSignalBlocker blockText(m_paperTextBox);
    const QSignalBlocker blockTitle(m_titleBox);
    m_paperTextBox->setChecked(false);
    m_paperTextBox->hide();
    if (!m_authorsBox->isChecked()) {
        m_titleBox->setChecked(true);
    }
    m_searchBar->realign();
    fitMinimumSize();
    fitPaperCount();
}

void MainWindow::prepareBusyCursor() {
    // The first time the system shows a cursor of a shape it loads it (from the cursor theme
    // on X11): 1.5 to 2 ms that would fall within the first search of the papers' text, which
    // starts as the medium is read. Made when the box that leads to that wait is ticked.
    QWindow* window = windowHandle();
    if (m_busyCursorPrepared || window == nullptr || isSearching()) {
        return;
    }
    m_busyCursorPrepared = true;
    window->setCursor(Qt::BusyCursor);
    window->unsetCursor();
}

bool MainWindow::isSearching() const {
    return m_textWorker && m_textWorker->busy();
}

void MainWindow::showSearching(bool searching) {
    if (searching) {
        // The count of an emptied list would say nothing true until the entries come.
        m_noMatchLine->hide();
        m_paperCountText.clear();
        fitPaperCount();
        m_articleList->viewport()->setCursor(Qt::BusyCursor);
    } else {
        m_articleList->viewport()->unsetCursor();
    }
    if (m_searchingLine->isHidden() == searching) {
        m_searchingLine->setVisible(searching);
        m_listArea->realign();
    }
}

void MainWindow::runSearch() {
    // A search of the papers' text under way is no longer wanted.
    if (m_textWorker) {
        m_textWorker->cancel();
    }
    m_pendingSearch.reset();
    // Taken exactly as the field holds it; it reaches the catalogue only as data to compare.
    const QString text = m_searchField->text();
    const bool inPaperText = m_paperTextBox->isChecked() && m_paperText->available();
    if (inPaperText) {
        // Started before anything else: the index's reads, most of such a search's time on a
        // slow medium, then go on while the window does all that follows.
        m_textSearchText = text;
        m_textWorker->start(text.toStdU16String());
    }
    // Emptied first: a failed query leaves an empty list, and no entry stays selected.
    m_articles->clear();
    m_articles->setPassages({});
    m_paperTextMatches.clear();
    if (inPaperText) {
        showSearching(true);
        // Meanwhile, what needs no matches: the rows read, their fields matched, entries
        // built; only choosing among them is left for when the matches come.
        m_pendingSearch = m_catalogue->beginSearch(textView(text), chosenFields());
        return;
    }
    if (m_paperTextBox->isChecked()) {
        dropPaperTextSearch();
    }
    showSearching(false);
    listMatches(text, std::nullopt);
}

void MainWindow::paperTextSearched(
    std::optional<std::vector<catalogue::PaperTextMatch>> textMatches) {
    std::optional<catalogue::Catalogue::PendingSearch> pending = std::exchange(m_pendingSearch, {});
    showSearching(false);
    if (!textMatches) {
        // It may check the title box: the pending search then runs as a search of that.
        dropPaperTextSearch();
    }
    listMatches(m_textSearchText, std::move(textMatches), std::move(pending));
}

catalogue::SearchFields MainWindow::chosenFields() const {
    return {m_titleBox->isChecked(), m_authorsBox->isChecked()};
}

void MainWindow::listMatches(const QString& text,
                             std::optional<std::vector<catalogue::PaperTextMatch>> textMatches,
                             std::optional<catalogue::Catalogue::PendingSearch> pending) {
    m_paperTextMatches =
        textMatches ? std::move(*textMatches) : std::vector<catalogue::PaperTextMatch>();
    catalogue::SearchFields fields = chosenFields();
    if (textMatches) {
        fields.paperText = &m_paperTextMatches;
        m_articles->setPassages(
            [this, text](const catalogue::ArticleEntry& entry) { return passageOf(entry, text); });
    }
    m_articles->setSearch(text, fields);
    std::vector<catalogue::ArticleEntry> entries;
    // On a failed read the entries built so far, the failed one included, are shown and
    // counted; only a search that ran to its end can say that nothing matched.
    bool completed = false;
    const auto show = qScopeGuard([&] {
        m_articles->setEntries(std::move(entries));
        showListed(completed && m_articles->rowCount() == 0);
    });
    if (pending) {
        pending->finish(fields, entries);
    } else {
        m_catalogue->search(textView(text), fields, entries);
    }
    completed = true;
}

// --- Paper actions. ---

void MainWindow::openSelectedPaper() {
    // The list reports the double click before its second press reaches the selection, so this
    // is the entry that the first click selected, or the one selected before it.
    const QModelIndexList selected = m_articleList->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return;
    }
    if (const catalogue::ArticleEntry* entry = m_articles->entryAt(selected.front())) {
        openEntryPaper(*entry);
    }
}

void MainWindow::openWithProgram(const QString& command) {
    if (!openWithDesktop(command)) {
        throw papers::PaperError("هیچ برنامه‌ای برای باز کردن " +
                                     papers::shownPath(toFsPath(command)) + " اجرا نشد.",
                                 toFsPath(command));
    }
}

void MainWindow::openPaper(const QModelIndex& index) {
    if (const catalogue::ArticleEntry* entry = m_articles->entryAt(index)) {
        openEntryPaper(*entry);
    }
}

void MainWindow::openEntryPaper(const catalogue::ArticleEntry& entry) {
    // The desktop's launchers report success whether or not the file exists, and then show
    // nothing; a missing paper is reported here instead.
    const std::filesystem::path paper =
        papers::locatePaper(toFsPath(m_programFolder), entry.paperKey());
    papers::requirePaperFile(paper);
    openWithProgram(fromFsPath(paper));
}

void MainWindow::savePaper(const QModelIndex& index) {
    const catalogue::ArticleEntry* entry = m_articles->entryAt(index);
    if (entry == nullptr) {
        return;
    }
    // The list may be refilled while the dialog is open (the search field reports its edit when
    // it loses the focus), so the entry is not looked at after it.
    const std::u16string paperKey = entry->paperKey();
    SaveRequest request;
    request.folder = m_lastCopyFolder;
    if (request.folder.isEmpty()) {
        request.folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (request.folder.isEmpty() || !QDir(request.folder).exists()) {
            request.folder = QDir::homePath();
        }
    }
    const std::u16string proposed = papers::proposedFileName(entry->title());
    request.fileName = QString::fromStdU16String(proposed);
    request.filter = QStringLiteral("Adobe PDF Documents (*.pdf)");
    const std::optional<QString> accepted = SaveDialog::current().ask(this, request);
    if (!accepted) {
        return;
    }
    const std::filesystem::path acceptedPath = toFsPath(*accepted);
    // The folder as the path names it: a cleaned path would take a name ".." for a folder.
    m_lastCopyFolder = fromFsPath(acceptedPath.parent_path());
    const std::filesystem::path target = papers::copyTarget(acceptedPath, proposed);
    const std::filesystem::path source = papers::locatePaper(toFsPath(m_programFolder), paperKey);
    papers::safeCopy(source, target);
}

// --- The window. ---

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_aligner.apply(rect());
    fitPaperCount();
}

QPoint MainWindow::centredPosition(const QSize& outerSize) const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return pos();
    }
    const QRect area = screen->geometry();
    return QPoint(
        area.x() + static_cast<int>(std::lround((area.width() - outerSize.width()) / 2.0)),
        area.y() + static_cast<int>(std::lround((area.height() - outerSize.height()) / 2.0)));
}

void MainWindow::showCentred() {
    // Until the window manager has framed the window its outer size is its client size; once
    // the frame is known the window is centred again by its outer size. A Wayland compositor
    // places windows itself.
    const bool placeable = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (placeable) {
        move(centredPosition(size()));
    }
    m_centringPending = placeable;
    // An index that could not be opened is reported once the window is on the screen to own
    // the box (event()); reported as soon as it was shown, the box came before the window
    // system had mapped and activated the window, which then could cover it.
    m_problemPending = m_paperText->hasProblem();
    show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A search under way has nothing left to show; the worker waits for it only when it goes.
    if (m_textWorker) {
        m_textWorker->cancel();
    }
    m_pendingSearch.reset();
    QWidget::closeEvent(event);
}

bool MainWindow::event(QEvent* event) {
    // A move to a screen of another device pixel ratio, or a new ratio of the same screen. Not
    // every Qt announces the latter by an event of its own, but the repaint it needs always
    // comes: every repaint looks too, before it draws, at the cost of a comparison.
    switch (event->type()) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
    case QEvent::ScreenChangeInternal:
    case QEvent::UpdateRequest:
        renderPictures();
        break;
    default:
        break;
    }
    const bool result = QWidget::event(event);
    if (m_problemPending && event->type() == QEvent::Paint && windowHandle() != nullptr &&
        windowHandle()->isExposed()) {
        m_problemPending = false;
        QTimer::singleShot(0, this, [this] { dropPaperTextSearch(); });
    }
    if (m_centringPending && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::Show || event->type() == QEvent::UpdateRequest)) {
        const QRect frame = frameGeometry();
        if (frame.size() != size()) {
            m_centringPending = false;
            move(centredPosition(frame.size()));
        }
    }
    return result;
}

} // namespace app
