#pragma once

#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "app/ChildAligner.h"
#include "catalogue/ArticleEntry.h"
#include "catalogue/Catalogue.h"

class QLabel;

namespace app {

class ArticleDelegate;
class ArticleListModel;
class ArticleListView;
class FieldCheckBox;
class PaperTextSearch;
class PaperTextWorker;
class SearchField;
class PictureBox;

// The main window: the banner, the search bar and the article list. Constructing it
// builds the window and runs the start-up load while it is still hidden; an error of the load
// escapes the constructor, and the window is never shown.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // programFolder ends in a path separator; everything the window reads is named from it.
    explicit MainWindow(QString programFolder, QWidget* parent = nullptr);
    ~MainWindow() override;

    const QString& programFolder() const { return m_programFolder; }
    ArticleListModel& articles() const { return *m_articles; }
    ArticleListView& articleList() const { return *m_articleList; }
    // The catalogue opened by the start-up load; its connection stays open with the window.
    catalogue::Catalogue& catalogue() const { return *m_catalogue; }

    // Shows the window for the first time, centred on the primary screen by its outer size.
    void showCentred();

    // Whether a search of the papers' text is under way, its entries still to come.
    bool isSearching() const;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A catalogue for the program folder, reading numbers with the user's decimal separator.
    std::unique_ptr<catalogue::Catalogue> makeCatalogue() const;
    // Adds the list's faces to the application's fonts on another thread, while the window is
    // built (style::listFaceFamilies).
    void addListFacesAside();
    // Starts the start-up load on another thread, so that the catalogue is read while the
    // window is built; loadArticles takes its result.
    void startLoading();
    // Takes the start-up load's entries into the list; an error of the load escapes.
    void loadArticles();
    void buildDesign();
    void connectHandlers();
    // A field box changed: at least one stays checked, and the search runs again.
    void searchFieldsChanged();
    // Fills the list with the articles that match the search field's text. A search of the
    // papers' text runs on the worker's thread; its entries come when it is done.
    void runSearch();
    // The end of the search of the papers' text: its matches, or nothing when the index failed
    // (the window then goes on without it).
    void paperTextSearched(std::optional<std::vector<catalogue::PaperTextMatch>> textMatches);
    // Fills the list with the articles whose fields match the text, or whose paper is one of
    // textMatches when given; through pending, the search begun for them, when there is one.
    void listMatches(const QString& text,
                     std::optional<std::vector<catalogue::PaperTextMatch>> textMatches,
                     std::optional<catalogue::Catalogue::PendingSearch> pending = std::nullopt);
    // The fields the search boxes choose, the papers' text aside.
    catalogue::SearchFields chosenFields() const;
    // Shows, or no longer shows, that a search of the papers' text is under way.
    void showSearching(bool searching);
    // Has the system make the busy cursor once, ahead of the first search that shows it.
    void prepareBusyCursor();
    // The passage of the entry's paper where the search text matched, when its paper is one of
    // those whose text the last search matched.
    QString passageOf(const catalogue::ArticleEntry& entry, const QString& text);
    // Reports an index that could not be read, once, and takes its box out of the search bar.
    void dropPaperTextSearch();
    // The smallest size that shows the search bar's controls, the paper text box while it is
    // shown, whole, and one entry.
    void fitMinimumSize();
    // The width of the search bar's controls, the count's room left of them.
    int barControlsWidth() const;
    // Counts the listed papers against the start-up listing's, and says when a search matched
    // nothing.
    void showListed(bool matchedNothing);
    // Shows the count in the search bar's free part, or nothing where it does not fit whole.
    void fitPaperCount();
    // The list was double-clicked: its selected entry's paper is opened.
    void openSelectedPaper();
    QPoint centredPosition(const QSize& outerSize) const;
    // Renders the window's pictures for its screen's device pixel ratio, unless they already
    // are; each kind is one picture, shared by its holder and every entry.
    void renderPictures();
    // The actions of an entry's buttons: open its paper, save a copy of it.
    void openPaper(const QModelIndex& index);
    void savePaper(const QModelIndex& index);
    // Hands the entry's paper to the desktop; a paper that is not there is reported.
    void openEntryPaper(const catalogue::ArticleEntry& entry);
    // Hands a program the command (a paper's path) to open; throws when none can be started.
    void openWithProgram(const QString& command);

    QString m_programFolder;
    std::unique_ptr<catalogue::Catalogue> m_catalogue;
    std::unique_ptr<PaperTextSearch> m_paperText;
    // Declared after m_paperText, which its thread uses until it goes.
    std::unique_ptr<PaperTextWorker> m_textWorker;
    // The text of the search of the papers' text under way.
    QString m_textSearchText;
    // The papers of the listed entries whose text the last search matched, ascending by id.
    std::vector<catalogue::PaperTextMatch> m_paperTextMatches;
    // The catalogue's part of the search of the papers' text under way, done while the worker
    // searches the index.
    std::optional<catalogue::Catalogue::PendingSearch> m_pendingSearch;
    ChildAligner m_aligner;
    bool m_centringPending = false;
    // An index problem found at start-up, to report once the window is first drawn.
    bool m_problemPending = false;
    bool m_busyCursorPrepared = false;
    qreal m_pictureRatio = 0;
    // Where the save dialog starts: the folder of the last copy asked for in this run.
    QString m_lastCopyFolder;
    // The number of papers in the start-up listing.
    int m_totalPapers = 0;
    QString m_paperCountText;
    // The list's compiled-in faces, added on a thread of their own while the window is built.
    std::future<void> m_facesAdded;
    // The start-up load under way: its catalogue, the entries it builds, and its end (declared
    // last, so that it is waited for before the others go).
    std::unique_ptr<catalogue::Catalogue> m_loadingCatalogue;
    std::vector<catalogue::ArticleEntry> m_loadedEntries;
    std::future<void> m_loading;

    // Components; their object names are the design's (docs/architecture.md pairs them). The
    // three hidden pictures hold what every entry draws.
    LayoutWidget* m_listArea = nullptr;
    PictureBox* m_documentPicture = nullptr;
    ArticleListView* m_articleList = nullptr;
    PictureBox* m_savePicture = nullptr;
    PictureBox* m_openPicture = nullptr;
    LayoutWidget* m_bannerStrip = nullptr;
    PictureBox* m_banner = nullptr;
    LayoutWidget* m_searchBar = nullptr;
    FieldCheckBox* m_tagsBox = nullptr;
    FieldCheckBox* m_paperTextBox = nullptr;
    FieldCheckBox* m_authorsBox = nullptr;
    FieldCheckBox* m_titleBox = nullptr;
    SearchField* m_searchField = nullptr;
    QLabel* m_searchLabel = nullptr;
    QLabel* m_paperCount = nullptr;
    QLabel* m_noMatchLine = nullptr;
    QLabel* m_searchingLine = nullptr;

    ArticleListModel* m_articles = nullptr;
    ArticleDelegate* m_delegate = nullptr;
};

} // namespace app
