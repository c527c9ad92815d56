#pragma once

#include "Model/Event.h"

// "Maintenance logout", stamped now; one the session's time ended says so,
// beside the ones a technician asked for.
class EventLogout : public Event
{
    Q_OBJECT

public:
    explicit EventLogout(bool expired = false, QObject *parent = nullptr);
};
