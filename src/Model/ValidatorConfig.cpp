/*
 * Holds the validator's settings as Qt properties; each setter stores and notifies only on a real
 * change, and obuUrlFromShown turns the password-free text a screen shows back into a full URL.
 */
#include "ValidatorConfig.h"

ValidatorConfig::ValidatorConfig(QObject *parent) : QObject(parent) { }

void ValidatorConfig::setObuUrl(const QUrl &obuUrl)
{
    if (m_obuUrl == obuUrl)
        return;
    m_obuUrl = obuUrl;
    Q_EMIT obuUrlChanged();
}

void ValidatorConfig::setPassbackSecs(int passbackSecs)
{
    if (m_passbackSecs == passbackSecs)
        return;
    m_passbackSecs = passbackSecs;
    Q_EMIT passbackSecsChanged();
}

void ValidatorConfig::setPassbackQrEnabled(bool passbackQrEnabled)
{
    if (m_passbackQrEnabled == passbackQrEnabled)
        return;
    m_passbackQrEnabled = passbackQrEnabled;
    Q_EMIT passbackQrEnabledChanged();
}

QUrl ValidatorConfig::obuUrlFromShown(const QString &text) const
{
    // Unchanged text gives back the stored URL, password included.
    if (text == obuUrlShown())
        return m_obuUrl;
    QUrl url(text, QUrl::TolerantMode);
    if (url.password().isEmpty() && !m_obuUrl.password().isEmpty() && url.userName() == m_obuUrl.userName())
        url.setPassword(m_obuUrl.password());
    return url;
}
