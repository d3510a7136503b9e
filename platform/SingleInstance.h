#pragma once

// One window of class W for the whole program, created hidden on first use. W makes this a friend
// so that its constructor can stay private.
template <class W>
class SingleInstance {
public:
    static W* instance()
    {
        if (!theInstance)
            theInstance = new W();
        return theInstance;
    }

    static W* instanceIfExists() { return theInstance; }

    static void destroyInstance()
    {
        delete theInstance;
        theInstance = nullptr;
    }

private:
    static inline W* theInstance = nullptr;
};
