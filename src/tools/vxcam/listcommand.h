// SPDX-License-Identifier: LGPL-2.1-or-later
// CListCommand: `vxcam list`: the devices the module sees, each unique name on a line and its description indented below.
#pragma once

#include "subcommand.h"

class CListCommand : public CSubCommand {
public:
    QString name() const override { return QStringLiteral("list"); }
    QString summary() const override;
    void declareOptions(QCommandLineParser& parser) const override;
    bool readOptions(const QCommandLineParser& parser, QString* pError) override;
    int run(const QString& modulePath) override;

private:
    bool m_bJson = false;
};
