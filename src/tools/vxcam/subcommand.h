// SPDX-License-Identifier: LGPL-2.1-or-later
// CSubCommand: one sub-command of vxcam: its options, their checks, and its work.
#pragma once

#include <QtCore/QCommandLineParser>
#include <QtCore/QString>

class CSubCommand {
public:
    virtual ~CSubCommand() = default;

    virtual QString name() const = 0;
    virtual QString summary() const = 0; // one line for the tool's help
    // The command's part of its usage line, with the options it cannot do without.
    virtual QString usage() const { return name() + QStringLiteral(" [options]"); }
    virtual void declareOptions(QCommandLineParser& parser) const = 0;
    // Whether words after the command's name are its arguments rather than a usage error.
    virtual bool takesArguments() const { return false; }
    // False with the reason when a value is bad; that is a usage error.
    virtual bool readOptions(const QCommandLineParser& parser, QString* pError) = 0;
    // An ExitCode. The module is loaded by the command itself, which may have to prepare the
    // process before anything starts a thread.
    virtual int run(const QString& modulePath) = 0;
};
