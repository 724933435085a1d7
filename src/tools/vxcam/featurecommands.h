// SPDX-License-Identifier: LGPL-2.1-or-later
// The feature commands: `vxcam features`, `get` and `set`, on a device the tool opens in the grabber library for them.
#pragma once

#include "featuresettings.h"
#include "libraryextras.h"
#include "subcommand.h"

#include <QtCore/QJsonArray>
#include <QtCore/QStringList>

// The three share their road: read --device, --json and the arguments, open the device in
// the library (CLibraryDevice), do their part, print a line per feature or one document,
// close. A refusal of what the user typed exits 2, a device that does not open 1.
class CFeatureCommand : public CSubCommand {
public:
    void declareOptions(QCommandLineParser& parser) const override;
    bool readOptions(const QCommandLineParser& parser, QString* pError) override;
    bool takesArguments() const override { return argumentName() != nullptr; }
    int run(const QString& modulePath) override;

protected:
    // The name of the arguments in the usage line; null for none.
    virtual const char* argumentName() const = 0;
    virtual bool readArguments(const QStringList& arguments, QString* pError) = 0;
    // The features to print, or false with the reason and exit code.
    virtual bool work(const CLibraryExtras& extras, QJsonArray* pFeatures, QString* pError, int* pExitCode) = 0;
    // Prints the feature as a line; `features` adds category headings.
    virtual void show(const TIS_FeatureInfo& info);
    // One feature by name: its line (or JSON object) goes to the output.
    bool report(const CLibraryExtras& extras, const QString& feature, QJsonArray* pFeatures, QString* pError, int* pExitCode);

    QString m_strDevice;
    bool m_bJson = false;

private:
    int fail(const QString& error, int nExitCode);
};

class CFeaturesCommand : public CFeatureCommand {
public:
    QString name() const override { return QStringLiteral("features"); }
    QString summary() const override;
    QString usage() const override { return QStringLiteral("features --device NAME [options]"); }

protected:
    const char* argumentName() const override { return nullptr; }
    bool readArguments(const QStringList&, QString*) override { return true; }
    bool work(const CLibraryExtras& extras, QJsonArray* pFeatures, QString* pError, int* pExitCode) override;
    void show(const TIS_FeatureInfo& info) override;

private:
    QString m_strCategory; // of the last line printed
};

class CGetCommand : public CFeatureCommand {
public:
    QString name() const override { return QStringLiteral("get"); }
    QString summary() const override;
    QString usage() const override { return QStringLiteral("get --device NAME [options] FEATURE [FEATURE]"); }

protected:
    const char* argumentName() const override { return "FEATURE"; }
    bool readArguments(const QStringList& arguments, QString* pError) override;
    bool work(const CLibraryExtras& extras, QJsonArray* pFeatures, QString* pError, int* pExitCode) override;

private:
    QStringList m_lstFeatures;
};

class CSetCommand : public CFeatureCommand {
public:
    QString name() const override { return QStringLiteral("set"); }
    QString summary() const override;
    QString usage() const override { return QStringLiteral("set --device NAME [options] FEATURE=VALUE [F=V]"); }

protected:
    const char* argumentName() const override { return "FEATURE=VALUE"; }
    bool readArguments(const QStringList& arguments, QString* pError) override;
    bool work(const CLibraryExtras& extras, QJsonArray* pFeatures, QString* pError, int* pExitCode) override;

private:
    QList<CFeatureSettings::Assignment> m_lstAssignments;
};
