#pragma once
// One player per store. The first start on a store owns a session-bus name made from the store's folder;
// a later start on the same store hands its course link (or, without one, just a raise) to that player
// and ends, so a library is never opened twice. The demo's profile and a user's own library have
// different folders and so different names. Without a session bus every start runs on its own.
// GUI thread only.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// What a start was asked for on its command line.
struct StartRequest {
    bool restart = false;  // started by a player that is going away (reset, language change)
    QString link;          // a course link to add ("lumora://course/<lid>/<cid>"), empty for none
};

class Instance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.lumora.Player")
public:
    enum class Outcome {
        First,       // this start owns the store (or there is no bus to ask)
        HandedOver,  // the running player took the request: end this start
        Unreachable  // a player owns the store but does not answer
    };

    // The argument a restarting player gives the copy that replaces it.
    static QString RestartArgument();
    // arguments: the command line without the program. The restart argument anywhere; the first other
    // argument is the link (checked only by the dialog that receives it).
    static StartRequest Parse(const QStringList &arguments);
    // "org.lumora.Player.s" + 16 hex digits of a hash of the store folder's absolute path.
    static QString ServiceName(const QString &storeFolder);
    static QString ObjectPath();

    explicit Instance(QObject *parent = nullptr);
    ~Instance() override;

    // Claims the store's name. A restart waits up to patienceMs for the player it replaces to let go
    // and never hands over to it; any other start hands its request to the owner.
    Outcome Claim(const QString &storeFolder, const StartRequest &request, int patienceMs = 15000);
    bool Owner() const { return !service.isEmpty(); }

    // Where requests from later starts go; those that came before a receiver was set are delivered now.
    void SetReceiver(std::function<void(const QString &link)> receiver);

public slots:
    // Called over the bus by a later start: an empty link only raises the player.
    Q_SCRIPTABLE void Open(const QString &link);

private:
    bool Forward(const QString &name, const QString &link) const;

    QString service;  // the name this player owns, empty when it owns none
    std::function<void(const QString &)> deliver;
    QStringList early;  // requests that came before the window was there
};
