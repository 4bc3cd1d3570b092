/*
 * Gives the tool panel's operations empty bodies, so one that a record view does not override does
 * nothing when called.
 */
#include "gui/playback/CPlaybackRecordBase.h"

CPlaybackRecordBase::CPlaybackRecordBase(int firstWindow, QWidget* parent)
    : QWidget(parent), m_firstWnd(firstWindow)
{
}

void CPlaybackRecordBase::onPlayOrPause(int) {}

void CPlaybackRecordBase::StopPlayback(int) {}

void CPlaybackRecordBase::onPlayRecord(int) {}

void CPlaybackRecordBase::onPlaybackFasted(int) {}

void CPlaybackRecordBase::onPlaybackSlowed(int) {}
