<?php
// A stand-in for the preset-sharing service, for tests only. PHP's built-in
// server runs it as <root>/Sorvanta/upload/upload.php; it stores the posted
// form field "userfile" beside itself, where the server serves it back.
//
// Modes, from the environment of the server:
//   SHARING_DELAY_MS   wait this long before answering
//   SHARING_HOLD_UPLOADS  "1": log "held <name>", then answer only once the
//                      file SHARING_RELEASE_FILE exists (at most a minute)
//   SHARING_FAIL       comma-separated texts: an upload whose name contains
//                      one of them is answered with an error page (500)
//   SHARING_MODE       "storesNothing": answers 200 as if stored, stores nothing
//                      (with SHARING_FORGET, comma-separated texts, only for
//                      uploads whose name contains one of them)
//                      "redirect": answers SHARING_REDIRECT_STATUS with a
//                      Location back to this script, which then stores the
//                      file as usual (so a followed redirect looks like success)
//   (router.php and early.php hold the modes PHP cannot give from here.)
//
// Every request is logged to uploads.log beside this script, one line each:
// "received <name> <content type>" when it arrives, then "stored <name>",
// "refused <name>", "redirected <name> <status>", "followed redirect" or
// "pretended to store <name>".

function logLine(string $line): void
{
    file_put_contents(__DIR__ . '/uploads.log', $line . "\n", FILE_APPEND | LOCK_EX);
}

$file = $_FILES['userfile'] ?? null;

if ($file === null || $file['error'] !== UPLOAD_ERR_OK) {
    logLine('refused (no userfile)');
    http_response_code(400);
    echo "<html><body>No file</body></html>";
    exit;
}

$name = basename($file['name']);
logLine('received ' . $name . ' ' . $file['type']);

$mode = getenv('SHARING_MODE') ?: '';

if ($mode === 'redirect') {
    if (!isset($_GET['redirected'])) {
        $status = intval(getenv('SHARING_REDIRECT_STATUS') ?: '307');
        logLine('redirected ' . $name . ' ' . $status);
        http_response_code($status);
        header('Location: /Sorvanta/upload/upload.php?redirected=1');
        echo "<html><body>Moved</body></html>";
        exit;
    }
    logLine('followed redirect');
}

$forgotten = array_filter(explode(',', getenv('SHARING_FORGET') ?: ''));
$forget = $mode === 'storesNothing' && count($forgotten) === 0;
foreach ($forgotten as $text) {
    $forget = $forget || ($mode === 'storesNothing' && str_contains($name, $text));
}

if ($forget) {
    logLine('pretended to store ' . $name);
    echo "Uploaded " . $name;
    exit;
}

$delay = intval(getenv('SHARING_DELAY_MS') ?: '0');
if ($delay > 0) {
    usleep($delay * 1000);
}

if ((getenv('SHARING_HOLD_UPLOADS') ?: '') === '1') {
    logLine('held ' . $name);
    $release = getenv('SHARING_RELEASE_FILE') ?: '';
    for ($waited = 0; $waited < 60000 && !file_exists($release); $waited += 10) {
        usleep(10000);
        clearstatcache();
    }
}

$failing = array_filter(explode(',', getenv('SHARING_FAIL') ?: ''));
foreach ($failing as $text) {
    if (str_contains($name, $text)) {
        logLine('refused ' . $name);
        http_response_code(500);
        echo "<html><body>Internal Server Error</body></html>";
        exit;
    }
}

// Never store something the server would run.
if ($name === '' || $name === 'upload.php' || preg_match('/\.(php|phtml|phar)$/i', $name)) {
    logLine('refused ' . $name);
    http_response_code(400);
    exit;
}

move_uploaded_file($file['tmp_name'], __DIR__ . '/' . $name);
logLine('stored ' . $name);
echo "Uploaded " . $name;
