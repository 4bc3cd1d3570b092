#pragma once
// The playback page's two search panels: recordings kept on this PC ("Local") and on the devices
// ("Device"). A panel checks the operator's span, tells the page to prepare (stop its windows,
// empty the views) and sends one query per checked channel; the page hands the queries to the
// facade. What both share lives in the base below.
#include <QDateTime>
#include <QWidget>

class CDeviceTreeWidget;
class QComboBox;
class QDateTimeEdit;
class QGridLayout;
class QToolButton;

class CPlaybackSearchPanel : public QWidget
{
    Q_OBJECT

public:
    CDeviceTreeWidget* deviceTree() const { return m_deviceTree; }
    QComboBox* typeBox() const { return m_typeBox; }
    QDateTimeEdit* beginEdit() const { return m_beginEdit; }
    QDateTimeEdit* endEdit() const { return m_endEdit; }
    QToolButton* searchButton() const { return m_searchButton; }
    int panelType() const { return m_panelType; }

public slots:
    // 0 list view, 1 time view: the time view shows one day, so the end moves to the begin's day.
    void onChangeRecordPannelType(int type);

protected:
    // treeMode 1 device, 2 local; the local panel's editors span one column more.
    CPlaybackSearchPanel(QWidget* parent, int treeMode, int columns);

    // The record type code of the selected item.
    int typeCode() const;
    // The span checks both panels make before a search; false (with the toast shown, and the end
    // moved to the begin's day in time mode) when the span is refused.
    bool spanAccepted();

    CDeviceTreeWidget* m_deviceTree = nullptr;
    QComboBox* m_typeBox = nullptr;
    QDateTimeEdit* m_beginEdit = nullptr;
    QDateTimeEdit* m_endEdit = nullptr;
    QToolButton* m_searchButton = nullptr;
    int m_panelType = 0;
};

class CPlaybackSearchDevice : public CPlaybackSearchPanel
{
    Q_OBJECT

public:
    // A device search queries at most this many channels at once.
    static constexpr int kMaxChannels = 32;

    explicit CPlaybackSearchDevice(QWidget* parent = nullptr);

    int searchNo() const { return m_searchNo; }

signals:
    void isDownloading(bool& busy);
    void getSelectedChannels();
    void preSearchRecord();
    void noticeHasSelectedChannels(bool has);
    void recordTypeSearch(int type);
    void queryRecord(long device, int channel, QDateTime begin, QDateTime end, int type, int searchNo);

public slots:
    void onSearch();
    void onGetedSearchedChannel(long lDevID, int nChannel);

private:
    // The number every query of one search carries, 0 to 9 in turn; -1 before the first search.
    int m_searchNo = -1;
};

class CPlaybackSearchLocal : public CPlaybackSearchPanel
{
    Q_OBJECT

public:
    explicit CPlaybackSearchLocal(QWidget* parent = nullptr);

signals:
    void getSelectedChannels();
    void preSearchRecord();
    void noticeHasSelectedChannels(bool has);
    void queryRecord(long device, int channel, QDateTime begin, QDateTime end, int type);

public slots:
    void onSearch();
    void onGetedSearchedChannel(long lDevID, int nChannel);
};
