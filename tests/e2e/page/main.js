// Stand-in page script: records what the shell gave the page before this module ran and sends
// the first command, as the launcher page does when it loads.
const bridge = window.__QUORVIN__;
window.__bridgeAtStart = {
  core: typeof bridge?.core?.invoke,
  listen: typeof bridge?.event?.listen,
  opener: typeof bridge?.opener?.openUrl,
};
document.getElementById("bridge-at-start").textContent = JSON.stringify(window.__bridgeAtStart);
window.__firstReply = bridge
  ? bridge.core.invoke("bootstrap_state").then(
      (value) => ({ ok: true, value }),
      (error) => ({ ok: false, error }))
  : Promise.resolve(null);
