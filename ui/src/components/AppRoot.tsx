import { useEffect, useState, useSyncExternalStore } from "react";
import { isDesktopShell } from "../bridge/bridge";
import { dictionaryFor } from "../i18n";
import { MODES } from "../modes";
import * as sidebarActions from "../store/actions/sidebarActions";
import { applyExtractedVars, selectEnvironment } from "../store/actions/environmentActions";
import * as requestActions from "../store/actions/requestActions";
import { activeEnvName, activeEnvVars, allProfileVars } from "../store/derived";
import { applyLocale, applyTheme, loadLocale, loadTheme, nextTheme, toggleLocale, type Theme } from "../store/prefs";
import { notifyFailure } from "../store/texts";
import { startUp } from "../store/startup";
import { editActiveRequest, hasUnsavedEdits, isSending, openRequest, outcomeOf } from "../store/requestMemory";
import { chain, createUiStore, initialUiState, type UiStore } from "../store/uiStore";
import { DialogHost, NO_DIALOGS, type DialogFlags } from "./DialogHost";
import { HeaderBar } from "./HeaderBar";
import { ModePanel } from "./panels/ModePanel";
import { Sidebar } from "./sidebar/Sidebar";
import { Toast } from "./Toast";
import { RequestWorkbench } from "./workbench/RequestWorkbench";

export function AppRoot({ store: given }: { store?: UiStore }) {
  const [store] = useState(() => given ?? createUiStore(initialUiState(loadLocale())));
  const state = useSyncExternalStore(store.subscribe, store.get);
  const [theme, setTheme] = useState<Theme>(() => loadTheme());
  const [dialogs, setDialogs] = useState<DialogFlags>(NO_DIALOGS);
  const locale = state.locale;
  const t = dictionaryFor(locale);

  useEffect(() => applyTheme(theme), [theme]);
  useEffect(() => applyLocale(locale), [locale]);
  useEffect(() => startUp(store).teardown, [store]);

  const variables = activeEnvVars(state.environments);
  const mode = MODES.find((m) => m.id === state.mode) ?? MODES[0];
  const active = state.activeRequest;
  const outcome = outcomeOf(state, active.id);

  return (
    <div className="flex h-full flex-col overflow-hidden">
      <HeaderBar
        t={t}
        preview={!isDesktopShell()}
        mode={state.mode}
        onMode={(id) => store.update({ mode: id })}
        environments={state.environments}
        onSelectEnvironment={(id) => void selectEnvironment(store, id)}
        onOpenEnvironments={() => setDialogs({ ...NO_DIALOGS, environments: true })}
        theme={theme}
        onCycleTheme={() => setTheme(nextTheme(theme))}
        locale={locale}
        onToggleLocale={() => store.update({ locale: toggleLocale(locale) })}
        onOpenSettings={() => setDialogs({ ...NO_DIALOGS, settings: true })}
      />
      <div className="flex min-h-0 flex-1">
        <Sidebar
          t={t}
          workspacePath={state.workspacePath}
          collections={state.collections}
          history={state.history}
          historySecrets={allProfileVars(state.environments)}
          activeRequestId={active.id}
          isUnsaved={(id) => hasUnsavedEdits(state, id)}
          onCreateCollection={(name) => void sidebarActions.createCollection(store, name)}
          onCreateRequest={(id) => void sidebarActions.createRequest(store, id)}
          onTrashCollection={(fileName) => void sidebarActions.trashCollection(store, fileName)}
          onExportCollection={(id) => setDialogs({ ...NO_DIALOGS, exportCollectionId: id })}
          onOpenImport={() => setDialogs({ ...NO_DIALOGS, import: true })}
          onOpenRequest={(collection, request) =>
            store.update(chain(openRequest(request), () => ({ activeCollectionId: collection.id, mode: "http" })))
          }
          onOpenHistory={(request) => store.update(chain(editActiveRequest(request), () => ({ mode: "http" })))}
          onClearHistory={() => void sidebarActions.clearHistory(store)}
          onChooseWorkspace={() => void sidebarActions.chooseWorkspace(store)}
        />
        <main className="min-w-0 flex-1 overflow-hidden bg-slate-950">
          {mode.id === "http" ? (
            <RequestWorkbench
              t={t}
              activeRequest={active}
              unsaved={hasUnsavedEdits(state, active.id)}
              activeEnvVars={variables}
              activeEnvName={activeEnvName(state.environments)}
              response={outcome.response}
              httpError={outcome.error}
              httpLoading={isSending(state, active.id)}
              baseline={outcome.baseline}
              autoApplyExtractors={state.autoApplyExtractors}
              setActiveRequest={(request) => store.update(editActiveRequest(request))}
              sendHttp={() => void requestActions.sendHttp(store)}
              saveActiveRequest={() => void requestActions.saveActiveRequest(store)}
              copyCurl={() => requestActions.copyActiveCurl(store)}
              pinBaseline={(text) => requestActions.pinBaseline(store, active.id, text)}
              clearBaseline={() => requestActions.clearBaseline(store, active.id)}
              applyExtractedVars={(results) =>
                void applyExtractedVars(store, results).catch((failure) => notifyFailure(store, failure))
              }
              setAutoApplyExtractors={(autoApplyExtractors) => store.update({ autoApplyExtractors })}
              notify={store.notify}
              copyFailed={(failure) => store.notify(requestActions.copyFailedText(t, failure))}
            />
          ) : (
            <ModePanel key={mode.id} mode={mode.id} t={t} locale={locale} store={store} state={state} />
          )}
        </main>
      </div>
      <Toast text={state.toast} />
      <DialogHost t={t} flags={dialogs} store={store} state={state} onClose={() => setDialogs(NO_DIALOGS)} />
    </div>
  );
}
