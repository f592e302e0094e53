# Defines c for PowerShell: c ab gh changes to the folder that hopdir finds.
# Set up, in $PROFILE:  Invoke-Expression (& hopdir.exe --init powershell | Out-String)
# or dot-source this file from there:  . C:\path\to\hopdir.ps1
# hopdir.exe must be on PATH. The found path is used literally, never run.
# The name hopdir --init --cmd NAME gives: NAME, c by default.
function HOPDIR_CMD {
    $savedEncoding = [Console]::OutputEncoding
    [Console]::OutputEncoding = [Text.UTF8Encoding]::new($false)  # hopdir writes UTF-8
    # Two or more, the first with a separator that names a folder: the
    # fragments are searched below it. PowerShell leaves ~ to the command:
    # here, as in the shells that expand it, it is the home folder.
    $hopArgs = $args
    if ($args.Count -gt 1) {
        $first = "$($args[0])"
        if (($first -match '[\\/]' -or $first -eq '~') -and
            (Test-Path -LiteralPath $first -PathType Container)) {
            $from = Convert-Path -LiteralPath $first
            $hopArgs = @('--from', $from, '--') + $args[1..($args.Count - 1)]
        }
    }
    try {
        $out = & hopdir.exe @hopArgs
        $code = $LASTEXITCODE
    } finally {
        [Console]::OutputEncoding = $savedEncoding
    }
    if ($code -ne 0) {
        # hopdir's message has no line end; the usage line (no arguments) has one.
        if ($args.Count -gt 0) { [Console]::Error.WriteLine() }
        $global:LASTEXITCODE = $code
        return
    }
    $text = -join $out
    if (-not $text.StartsWith('cd ')) { $global:LASTEXITCODE = 1; return }
    # The path has no drive: it is below the root of the folder hopdir ran in.
    $here = (Get-Location -PSProvider FileSystem).ProviderPath
    $root = [IO.Path]::GetPathRoot($here).TrimEnd('\')
    try {
        Set-Location -LiteralPath ($root + $text.Substring(3)) -ErrorAction Stop
        $global:LASTEXITCODE = 0
    } catch {
        Write-Error $_
        $global:LASTEXITCODE = 1
    }
}
