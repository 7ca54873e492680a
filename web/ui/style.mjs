// The page's style sheet as text, with the embedded display faces, for the page build.
export function pageStyle() {
  return 'html,body{margin:0;background:#1C1C1E;color:#F2F2F7;font-family:system-ui,sans-serif}';
}
