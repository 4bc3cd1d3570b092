#pragma once
// What an event filter keeps of the objects it reads. Qt goes on sending events to a widget while
// it is being destroyed: its destructor hides it, takes the focus and the pointer from it and
// deletes its children, which get their own last events, and only then is it gone. By that time
// the widget's own class has ended (its destructor has run, only its QWidget part is left), so a
// filter that reads it as that class, through a typed pointer, a cast or a QPointer<T>, reaches
// into parts that no longer exist. A kit::Watched<T> gives the object as a T only while it still is
// one whole: null once it is deleted, and from the moment its destruction has passed T's own
// destructor. Comparing with the object an event came to (is) never reads the object.
#include <QObject>
#include <QPointer>

namespace kit {

template <class T> class Watched
{
public:
    Watched() = default;
    explicit Watched(T* object) : m_object(object) {}

    Watched& operator=(T* object)
    {
        m_object = object;
        return *this;
    }

    // The object while it is a whole T, else null. The class an object answers with falls back to
    // each base as its destructors run, so this never casts a half-destroyed object.
    T* get() const { return qobject_cast<T*>(m_object.data()); }

    // Whether an event's object is this one, whatever stage of its life either is in.
    bool is(const QObject* object) const { return object && object == m_object.data(); }

private:
    QPointer<QObject> m_object;
};

} // namespace kit
