#pragma once

#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <future>
#include <memory>
#include <vector>

#include "app/ChildAligner.h"
#include "catalogue/ArticleEntry.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace catalogue {
class Catalogue;
} // namespace catalogue

namespace app {

class ArticleDelegate;
class ArticleListModel;
class ArticleListView;
class CheckBox;
class ClearingEdit;
class PictureBox;

// The main window. Its components carry their design names as object names. Constructing it
// builds the window and runs the start-up load while it is still hidden; an error of the load
// escapes the constructor, and the window is never shown.
class TForm_Main : public QWidget {
    Q_OBJECT

public:
    // programFolder ends in a path separator; everything the window reads is named from it.
    explicit TForm_Main(QString programFolder, QWidget* parent = nullptr);
    ~TForm_Main() override;

    const QString& programFolder() const { return m_programFolder; }
    ArticleListModel& articles() const { return *m_articles; }
    ArticleListView& articleList() const { return *m_ListBox_Articles; }
    // The catalogue opened by the start-up load; its connection stays open with the window.
    catalogue::Catalogue& catalogue() const { return *m_catalogue; }

    // Shows the window for the first time, centred on the primary screen by its outer size.
    void showCentred();

    // Handlers of the window's events.
    void FormCreate(QObject* sender);
    void CheckBox_TitleChange(QObject* sender);
    void ClearingEdit1Change(QObject* sender);
    void ListBox_ArticlesDblClick(QObject* sender);

    // Actions. `sender` is the entry whose button was clicked.
    void Open(const QString& command);
    void OpenPDF(const QModelIndex& sender);
    void SavePDF(const QModelIndex& sender);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A catalogue for the program folder, reading numbers with the user's decimal separator.
    std::unique_ptr<catalogue::Catalogue> makeCatalogue() const;
    // Starts the start-up load on another thread, so that the catalogue is read while the
    // window is built; FormCreate takes its result.
    void startLoading();
    void buildDesign();
    void connectHandlers();
    QPoint centredPosition(const QSize& outerSize) const;
    // Renders the window's pictures for its screen's device pixel ratio, unless they already
    // are; each kind is one picture, shared by its holder and every entry.
    void renderPictures();
    // Hands the entry's paper to the desktop; a paper that is not there is reported.
    void openPaper(const catalogue::ArticleEntry& entry);

    QString m_programFolder;
    std::unique_ptr<catalogue::Catalogue> m_catalogue;
    ChildAligner m_aligner;
    bool m_centringPending = false;
    qreal m_pictureRatio = 0;
    // Where the save dialog starts: the folder of the last copy asked for in this run.
    QString m_lastCopyFolder;
    // The start-up load under way: its catalogue, the entries it builds, and its end (declared
    // last, so that it is waited for before the others go).
    std::unique_ptr<catalogue::Catalogue> m_loadingCatalogue;
    std::vector<catalogue::ArticleEntry> m_loadedEntries;
    std::future<void> m_loading;

    // Components, by their design names.
    LayoutWidget* m_Layout1 = nullptr;
    PictureBox* m_Image2 = nullptr;
    ArticleListView* m_ListBox_Articles = nullptr;
    PictureBox* m_Image5 = nullptr;
    PictureBox* m_Image4 = nullptr;
    LayoutWidget* m_Layout2 = nullptr;
    PictureBox* m_Image1 = nullptr;
    LayoutWidget* m_Layout3 = nullptr;
    CheckBox* m_CheckBox_Tags = nullptr;
    CheckBox* m_CheckBox_Authors = nullptr;
    CheckBox* m_CheckBox_Title = nullptr;
    ClearingEdit* m_ClearingEdit1 = nullptr;
    QLabel* m_Text3 = nullptr;

    ArticleListModel* m_articles = nullptr;
    ArticleDelegate* m_delegate = nullptr;
};

} // namespace app
