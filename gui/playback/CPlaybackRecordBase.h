#pragma once
// The common base of the playback page's two record views (list and time line): the page keeps a
// pointer of this type to the view in use and sends the tool panel's operations through it, so the
// same buttons drive whichever view is shown.
#include <QWidget>

class CPlaybackRecordBase : public QWidget
{
public:
    CPlaybackRecordBase(int firstWindow, QWidget* parent);

    int firstWnd() const { return m_firstWnd; }

    // nIndex is the current window minus the first one, except for StopPlayback, which takes the
    // absolute window number.
    virtual void onPlayOrPause(int nIndex);
    virtual void StopPlayback(int nIndex);
    virtual void onPlayRecord(int nIndex);
    virtual void onPlaybackFasted(int nIndex);
    virtual void onPlaybackSlowed(int nIndex);

protected:
    int m_firstWnd = 0;
};
